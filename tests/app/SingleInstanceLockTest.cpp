#include "app/SingleInstanceLock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using glim::SingleInstanceLock;

namespace
{
/** A child process that takes the framework's inter-process lock of the given name and holds it
    until it is destroyed. */
struct LockingChild
{
    explicit LockingChild (const juce::String& lockName)
    {
        int locked[2], release[2];

        if (pipe (locked) != 0 || pipe (release) != 0)
            return;

        pid = fork();

        if (pid == 0)
        {
            close (locked[0]);
            close (release[1]);
            juce::InterProcessLock lock (lockName);
            const char held = lock.enter (0) ? 1 : 0;
            (void) ! write (locked[1], &held, 1);
            char ignored;
            (void) ! read (release[0], &ignored, 1); // until the parent closes its end
            _exit (0);
        }

        close (locked[1]);
        close (release[0]);
        releaseHandle = release[1];
        char held = 0;
        isHolding = read (locked[0], &held, 1) == 1 && held == 1;
        close (locked[0]);
    }

    ~LockingChild()
    {
        if (releaseHandle >= 0)
            close (releaseHandle);

        if (pid > 0)
            waitpid (pid, nullptr, 0);
    }

    pid_t pid = -1;
    int releaseHandle = -1;
    bool isHolding = false;
};

juce::String makeUniqueName()
{
    return "GlimmerbarTest" + juce::String (getpid()) + "_" + juce::String (juce::Random().nextInt());
}
} // namespace

TEST (SingleInstanceLock, NamesTheProcessThatHoldsTheFrameworksLock)
{
    const auto name = makeUniqueName();
    const auto lockFile = SingleInstanceLock::getLockFile (name);
    {
        // JUCEApplicationBase locks "juceAppLock_" + the application's name.
        LockingChild child ("juceAppLock_" + name);
        ASSERT_TRUE (child.isHolding);
        EXPECT_EQ (SingleInstanceLock::findHolder (lockFile), (int) child.pid);
    }

    EXPECT_TRUE (lockFile.existsAsFile()); // the framework leaves it behind
    EXPECT_EQ (SingleInstanceLock::findHolder (lockFile), 0) << "a lock file nobody holds";
    lockFile.deleteFile();
    EXPECT_EQ (SingleInstanceLock::findHolder (lockFile), 0) << "no lock file";
}
