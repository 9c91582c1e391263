#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace glim
{

/**
    Wakes idle message-thread listeners when something starts to move again: an audio block that
    changed the Launchpad picture, a parameter change. Lets the app's ticks stop while nothing
    moves and restart at once when something does, without the audio thread posting messages.

    arm(), the listeners and the listener calls belong to the message thread. fire() may be
    called from any thread, the audio thread included: it neither allocates nor locks. The first
    fire() after arm() releases a semaphore; a thread of the signal's own answers it by posting
    one message, which calls every listener on the message thread. Later fires until the next
    arm() do nothing.
*/
class WakeSignal : private juce::Thread, private juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Something moved after arm(). Message thread. */
        virtual void wakeSignalled() = 0;
    };

    WakeSignal();
    ~WakeSignal() override;

    /** The next fire() wakes the listeners. Message thread. */
    void arm() noexcept { armed.store (true); }

    /** Wakes the listeners if armed. Any thread; real-time safe. */
    void fire() noexcept;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    void run() override;
    void handleAsyncUpdate() override;

    struct Semaphore;
    std::unique_ptr<Semaphore> semaphore;
    std::atomic<bool> armed{ false };
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WakeSignal)
};

} // namespace glim
