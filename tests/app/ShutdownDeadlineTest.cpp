#include "app/ShutdownDeadline.h"

#include <gtest/gtest.h>

#include <atomic>

using glim::ShutdownDeadline;

TEST (ShutdownDeadline, AShutDownThatOutlastsItsTimeIsEndedOnce)
{
    std::atomic<int> expiries{ 0 };
    juce::WaitableEvent expired;
    ShutdownDeadline deadline (50,
                               [&]
                               {
                                   ++expiries;
                                   expired.signal();
                               });

    EXPECT_TRUE (expired.wait (10000));
    juce::Thread::sleep (100);
    EXPECT_EQ (expiries.load(), 1);
}

TEST (ShutdownDeadline, AShutDownThatEndsInTimeIsLeftAlone)
{
    std::atomic<int> expiries{ 0 };
    const auto start = juce::Time::getMillisecondCounter();
    {
        ShutdownDeadline deadline (60 * 1000, [&] { ++expiries; });
        juce::Thread::sleep (20); // its thread is waiting
    }

    EXPECT_EQ (expiries.load(), 0);
    // Its end does not wait the time out (which would hold up every shut-down).
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 30u * 1000u);
}
