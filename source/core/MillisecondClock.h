#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace glim
{

/** A source of the time in milliseconds, for code that measures intervals: only differences
    matter, but 0 stands for "never". Tests and the scenario runner hand in their own; an empty
    one means JUCE's high-resolution counter (see orSystemClock). Called on its user's thread. */
using MillisecondClock = std::function<double()>;

/** The clock itself, or JUCE's high-resolution millisecond counter when it is empty. */
inline MillisecondClock orSystemClock (MillisecondClock clock)
{
    return clock ? std::move (clock) : MillisecondClock (juce::Time::getMillisecondCounterHiRes);
}

} // namespace glim
