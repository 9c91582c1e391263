#include "engine/EngineClock.h"

#include <cmath>

namespace glim
{

EngineClock::EngineClock (LaunchpadEngine& engineToTick, MidiDevices& devicesToWatch, WakeSignal* signal,
                          MillisecondClock clockToUse)
    : engine (engineToTick)
    , devices (devicesToWatch)
    , wakeSignal (signal)
    , clock (orSystemClock (std::move (clockToUse)))
{
    devices.addChangeListener (this);
    devices.addDeviceListListener (this);

    if (wakeSignal != nullptr)
        wakeSignal->addListener (this);
}

EngineClock::~EngineClock()
{
    stop();

    if (wakeSignal != nullptr)
        wakeSignal->removeListener (this);

    devices.removeDeviceListListener (this);
    devices.removeChangeListener (this);
}

void EngineClock::start()
{
    lastTickMs = clock();
    keepPace();
}

void EngineClock::stop()
{
    stopTimer();
    slowed = false;
}

void EngineClock::timerCallback()
{
    const auto now = clock();

    if (slowed)
        engine.passIdleTicks ((int) std::floor ((now - lastTickMs) / tickMs) - 1);

    lastTickMs = now;
    engine.tick();

    if (! engine.isIdle())
    {
        idleTicks = 0;

        if (slowed)
            keepPace();
    }
    else
    {
        idleTicks = juce::jmin (idleTicks + 1, idleTicksBeforeSlowing);

        if (slowed || idleTicks == idleTicksBeforeSlowing)
            slowDown();
    }
}

void EngineClock::slowDown()
{
    if (wakeSignal == nullptr || engine.hasShutDown())
        return;

    wakeSignal->arm();

    // Something may have moved just before the signal was armed.
    if (! engine.isIdle())
    {
        keepPace();
        return;
    }

    slowed = true;
    startTimer (engine.ticksUntilRateLine() * tickMs);
}

void EngineClock::keepPace()
{
    slowed = false;
    idleTicks = 0;
    startTimer (tickMs);
}

void EngineClock::wakeSignalled()
{
    // The first tick after a still spell comes at once rather than up to a second later.
    if (slowed && isTimerRunning())
        timerCallback();
}

void EngineClock::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A takeover or a device that came back needs the engine's ticks. The next tick counts the
    // ticks skipped until now and decides whether to stay at this pace.
    if (slowed && isTimerRunning())
        startTimer (tickMs);
}

} // namespace glim
