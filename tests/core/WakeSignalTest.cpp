/*
 * Checks that a WakeSignal ignores fire() until arm() is called, and that once armed, any number
 * of fire() calls, even from another thread, reach each added listener exactly once and on the
 * message thread; a removed listener is not called again. CountingListener counts its calls and
 * notes whether every one came on the message thread.
 */
#include "core/WakeSignal.h"
#include "testing/MessageDispatch.h"

#include <gtest/gtest.h>

#include <thread>

using namespace glim::testing_support;

namespace
{
struct CountingListener : public glim::WakeSignal::Listener
{
    void wakeSignalled() override
    {
        ++calls;
        // Once false it stays false, so one check at the end covers every call.
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    int calls = 0;
    bool onMessageThread = true;
};
} // namespace

TEST (WakeSignal, WakesItsListenersOnceAnArmingOnTheMessageThread)
{
    glim::WakeSignal wake;
    CountingListener first, second;
    wake.addListener (&first);
    wake.addListener (&second);

    wake.fire();
    dispatchMessagesFor (50);
    EXPECT_EQ (first.calls, 0) << "not armed";

    wake.arm();
    std::thread audio (
        [&wake]
        {
            for (int i = 0; i < 100; ++i)
                wake.fire();
        });
    audio.join();
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return first.calls > 0; }));
    dispatchMessagesFor (50);
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);
    EXPECT_TRUE (first.onMessageThread);

    wake.removeListener (&second);
    wake.arm();
    wake.fire();
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return first.calls == 2; }));
    EXPECT_EQ (second.calls, 1);
    wake.removeListener (&first);
}
