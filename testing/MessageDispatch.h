#pragma once

#include "testing/WaitScale.h"

#include <juce_events/juce_events.h>

namespace juce::detail
{
// The framework's own dispatch step: this build has no modal loops, so tests run the message
// queue with it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace glim::testing_support
{

/** Runs the message queue until the condition holds or the time is up (scaled by waitScale);
    returns the condition. Message thread. */
template <typename Condition>
bool dispatchMessagesUntil (Condition condition, int milliseconds = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) (milliseconds * waitScale);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();

        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

/** Runs the message queue for the given time, as between two ticks of the app. Message thread. */
inline void dispatchMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** Runs the messages that are already waiting, at most `limit` of them. Message thread. */
inline void dispatchWaitingMessages (int limit = 16)
{
    for (int i = 0; i < limit && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

} // namespace glim::testing_support
