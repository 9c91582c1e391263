#include "app/QuitSignalWatcher.h"

#include "testing/MessageDispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace glim::testing_support;

using glim::QuitSignalWatcher;

namespace
{
const int quitSignals[] = { SIGINT, SIGTERM, SIGHUP };

struct sigaction findDisposition (int signalNumber)
{
    struct sigaction action
    {
    };
    sigaction (signalNumber, nullptr, &action);
    return action;
}

/** Whether a thread of this process sleeps (in a system call, here). */
bool isSleeping (pid_t thread)
{
    std::ifstream stat ("/proc/self/task/" + std::to_string (thread) + "/stat");
    std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
    const auto state = text.rfind (") ");
    return state != std::string::npos && state + 2 < text.size() && text[state + 2] == 'S';
}
} // namespace

TEST (QuitSignalWatcher, CatchesTheQuitSignalsWhileItLivesAndLeavesTheirDefaultsBehind)
{
    {
        QuitSignalWatcher watcher ([] {});

        for (const auto signalNumber : quitSignals)
        {
            const auto action = findDisposition (signalNumber);
            EXPECT_NE (action.sa_handler, SIG_DFL) << signalNumber;
            EXPECT_NE (action.sa_handler, SIG_IGN) << signalNumber;
            EXPECT_NE (action.sa_flags & SA_RESTART, 0) << signalNumber;
        }
    }

    // A signal during the rest of the shut-down ends the process at once.
    for (const auto signalNumber : quitSignals)
        EXPECT_EQ (findDisposition (signalNumber).sa_handler, SIG_DFL) << signalNumber;
}

TEST (QuitSignalWatcher, ASignalAsksToQuitWithoutBreakingAnotherThreadsSystemCall)
{
    // Each watcher answers its own first signal: the first of a later one is no second signal.
    for (const auto signalNumber : { SIGTERM, SIGHUP })
    {
        int quitRequests = 0;
        QuitSignalWatcher watcher ([&] { ++quitRequests; });

        int ends[2];
        ASSERT_EQ (pipe (ends), 0);
        std::atomic<pid_t> readerId{ 0 };
        ssize_t result = 0;
        int error = 0;

        // A read like libjack's in its own threads, which the signal lands in.
        std::thread reader (
            [&]
            {
                readerId = gettid();
                char byte = 0;
                result = read (ends[0], &byte, 1);
                error = errno;
            });

        ASSERT_TRUE (dispatchMessagesUntil ([&] { return readerId.load() != 0 && isSleeping (readerId); }));
        pthread_kill (reader.native_handle(), signalNumber);

        EXPECT_TRUE (dispatchMessagesUntil ([&] { return quitRequests > 0; })) << signalNumber;
        EXPECT_EQ (quitRequests, 1) << signalNumber;

        ASSERT_EQ (write (ends[1], "x", 1), 1);
        reader.join();
        EXPECT_EQ (result, 1) << signalNumber << ": the read failed with errno " << error;
        close (ends[0]);
        close (ends[1]);
    }
}
