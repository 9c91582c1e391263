#pragma once

#include "core/MillisecondClock.h"
#include "core/WakeSignal.h"
#include "devices/MidiDevices.h"
#include "engine/LaunchpadEngine.h"

#include <juce_events/juce_events.h>

namespace glim
{

/**
    Ticks the engine every 8 ms while it has work. After half a second of idle ticks it slows
    down: it arms the wake signal and ticks only when the rate line is due (the skipped ticks
    count towards it), so a still meter costs no timer wake-ups; the wake signal (the meter moved,
    a parameter changed) ticks at once and a device change brings back the 8 ms pace.

    Message thread.
*/
class EngineClock : private juce::Timer, private WakeSignal::Listener, private juce::ChangeListener
{
public:
    static constexpr int tickMs = 8;
    static constexpr int idleTicksBeforeSlowing = 60;

    /** wakeSignal may be null: the clock then never slows down. clock gives the time in
        milliseconds (JUCE's high-resolution counter by default). */
    EngineClock (LaunchpadEngine& engine, MidiDevices& devices, WakeSignal* wakeSignal,
                 MillisecondClock clock = {});
    ~EngineClock() override;

    void start();
    void stop();

    bool isSlowed() const noexcept { return slowed; }
    int getIntervalMs() const noexcept { return getTimerInterval(); }

    /** One tick, as the timer gives it. */
    void timerCallback() override;

private:
    void wakeSignalled() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void slowDown();
    void keepPace();

    LaunchpadEngine& engine;
    MidiDevices& devices;
    WakeSignal* const wakeSignal;
    const MillisecondClock clock;
    bool slowed = false;
    int idleTicks = 0;
    double lastTickMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EngineClock)
};

} // namespace glim
