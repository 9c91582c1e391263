#include "EngineTestSupport.h"

#include "core/WakeSignal.h"
#include "engine/EngineClock.h"
#include "testing/MessageDispatch.h"

#include <gtest/gtest.h>

using namespace glim::testing_support;

using glim::LaunchpadEngine;

namespace
{
/** The engine driven by its clock, with the processor's wake signal; time moves only when told. */
struct ClockFixture : public EngineFixture
{
    glim::WakeSignal wake;
    glim::EngineClock clock{ engine, devices, &wake, [this] { return now; } };

    ClockFixture()
    {
        connectLaunchpad();
        clock.start();
    }

    /** Ticks as the timer would: the time moves by the clock's interval first. */
    void clockTicks (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            now += clock.getIntervalMs();
            clock.timerCallback();
        }
    }
};
} // namespace

TEST_F (ClockFixture, SlowsDownAfterHalfASecondOfIdleTicksAndKeepsTheRateLinesRhythm)
{
    clockTicks (glim::EngineClock::idleTicksBeforeSlowing - 1);
    EXPECT_FALSE (clock.isSlowed());
    EXPECT_EQ (clock.getIntervalMs(), glim::EngineClock::tickMs);

    clockTicks (1);
    EXPECT_TRUE (clock.isSlowed());
    EXPECT_EQ (clock.getIntervalMs(), engine.ticksUntilRateLine() * glim::EngineClock::tickMs)
        << "the next tick is the one that writes the rate line";

    // One wake-up a rate line, on the same ticks as at the full pace.
    const auto startMs = now;
    clockTicks (1);
    EXPECT_EQ (linesStartingWith (log.take(), "RATE"),
               juce::StringArray ("RATE audio=0 mcu=0 mcu_queue=0 audio_queue=0"));
    EXPECT_EQ (now - startMs, (LaunchpadEngine::ticksPerRateLine - glim::EngineClock::idleTicksBeforeSlowing)
                                  * glim::EngineClock::tickMs);

    clockTicks (3);
    EXPECT_EQ (linesStartingWith (log.take(), "RATE").size(), 3);
    EXPECT_EQ (clock.getIntervalMs(), LaunchpadEngine::ticksPerRateLine * glim::EngineClock::tickMs);
}

// The time, not the count of ticks: the README promises a rest after half a second of stillness.
TEST_F (ClockFixture, RestsAfterHalfASecondOfStillnessAtItsPace)
{
    const auto startMs = now;

    for (int i = 0; i < 1000 && ! clock.isSlowed(); ++i)
    {
        EXPECT_EQ (clock.getIntervalMs(), 8) << "the engine ticks every 8 ms until it rests";
        clockTicks (1);
    }

    ASSERT_TRUE (clock.isSlowed());
    EXPECT_GE (now - startMs, 450.0);
    EXPECT_LE (now - startMs, 550.0);
}

TEST_F (ClockFixture, TheMeterMovingTicksAtOnceAndBringsBackThePace)
{
    clockTicks (glim::EngineClock::idleTicksBeforeSlowing);
    ASSERT_TRUE (clock.isSlowed());

    queueFromAudio (45);
    wake.fire();
    EXPECT_TRUE (dispatchMessagesUntil ([this] { return devices.getReceived ("lp").size() >= seen + 20; }))
        << "the first 20 go out without waiting for the timer";
    EXPECT_FALSE (clock.isSlowed());
    EXPECT_EQ (clock.getIntervalMs(), glim::EngineClock::tickMs);

    clockTicks (2);
    EXPECT_EQ (devices.getReceived ("lp").size(), seen + 45);
}

TEST_F (ClockFixture, MessagesQueuedJustBeforeSlowingAreNotLeftWaiting)
{
    clockTicks (glim::EngineClock::idleTicksBeforeSlowing - 1);

    // The meter queues after the clock found the engine idle but before the wake signal was
    // armed, so no wake comes for it: the clock looks once more after arming.
    int looks = 0;
    processor.beforeLooking = [this, &looks]
    {
        if (++looks == 2)
            queueFromAudio (3);
    };
    clockTicks (1);
    processor.beforeLooking = nullptr;

    EXPECT_EQ (looks, 2);
    EXPECT_FALSE (clock.isSlowed());
    EXPECT_EQ (clock.getIntervalMs(), glim::EngineClock::tickMs);
}

TEST_F (ClockFixture, ADeviceChangeBringsBackThePaceForTheTakeover)
{
    clockTicks (glim::EngineClock::idleTicksBeforeSlowing);
    ASSERT_TRUE (clock.isSlowed());

    devices.addOutput ("lp2", "Launchpad S");
    devices.setLaunchpadOutput ("lp2");
    EXPECT_EQ (clock.getIntervalMs(), glim::EngineClock::tickMs);

    clockTicks (LaunchpadEngine::takeoverDelayTicks);
    EXPECT_EQ (devices.getReceived ("lp2").size(), 1u + 17u) << "reset, then the body two ticks later";
    EXPECT_FALSE (clock.isSlowed());
}

TEST_F (EngineFixture, WithoutAWakeSignalTheClockNeverSlows)
{
    glim::EngineClock clock{ engine, devices, nullptr, [this] { return now; } };
    clock.start();

    for (int i = 0; i < 1000; ++i)
        clock.timerCallback();

    EXPECT_FALSE (clock.isSlowed());
    EXPECT_EQ (clock.getIntervalMs(), glim::EngineClock::tickMs);
}
