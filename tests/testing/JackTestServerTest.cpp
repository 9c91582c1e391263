#include "testing/JackTestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using glim::JackTestServer;

// Two clients of one name on two jackd servers take each other's socket, so a test server waits
// until no other runs on the machine, whichever test or script started it.
TEST (JackTestServer, ASecondServerStartsOnlyOnceTheFirstHasGone)
{
    auto first = std::make_unique<JackTestServer>();

    if (! first->isRunning())
        GTEST_SKIP() << "jackd could not be started";

    std::atomic<bool> secondConstructed{ false }, secondRan{ false };
    std::thread other (
        [&]
        {
            JackTestServer second;
            secondConstructed.store (true);
            secondRan.store (second.isRunning());
        });

    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    EXPECT_FALSE (secondConstructed.load()) << "a second server started beside the first";

    first.reset();
    other.join();
    EXPECT_TRUE (secondConstructed.load());
    EXPECT_TRUE (secondRan.load()) << "the second server did not start after the first had gone";
}
