#include "testing/JackTestServer.h"
#include "testing/WaitScale.h"

#include <jack/jack.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace glim
{

JackTestServer::JackTestServer (int sampleRate, int period, int captureChannels)
    : serverRate (sampleRate)
    , serverPeriod (period)
    , serverCaptureChannels (captureChannels)
{
    // One test server runs on the machine at a time (scripts/lib/jack.sh takes the same lock):
    // jackd's clients bind their sockets in /dev/shm under their own names alone, so two clients
    // of one name opening at once on two servers take each other's socket. The lock is this
    // object's until it goes, restarts included, and not the server's (close on exec).
    machineLock = open (GLIMMERBAR_JACKD_LOCK_FILE, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);

    if (machineLock < 0 || flock (machineLock, LOCK_EX) != 0)
        return;

    // JACK keeps a few server names machine-wide; only a name used again frees the entry that a
    // server which did not end cleanly left behind. So the names come from a small set.
    for (int n = 1; n <= 6 && pid <= 0; ++n)
        start ("glimmerbar-test-" + juce::String (n));
}

void JackTestServer::start (const juce::String& serverName)
{
    name = serverName;
    setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);

    const auto rate = juce::String (serverRate);
    const auto frames = juce::String (serverPeriod);
    const auto capture = juce::String (serverCaptureChannels);
    // JACK's own client timeout is 500 ms; a slowed build gets more before it drops a client.
    const auto timeout = juce::String (500 * testing_support::waitScale);
    pid = fork();

    if (pid == 0)
    {
        // The server's chatter stays out of the test output.
        const int devNull = open ("/dev/null", O_WRONLY);
        dup2 (devNull, STDOUT_FILENO);
        dup2 (devNull, STDERR_FILENO);
        execlp ("jackd", "jackd", "-S", "-t", timeout.toRawUTF8(), "-n", name.toRawUTF8(), "-d", "dummy",
                "-r", rate.toRawUTF8(), "-p", frames.toRawUTF8(), "-C", capture.toRawUTF8(), (char*) nullptr);
        _exit (127);
    }

    if (pid < 0)
        return;

    // Up when a client can connect without starting a server, and the server is still ours: with
    // the name in use, another run's server answers and ours leaves.
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        jack_status_t status{};

        if (auto* probe = jack_client_open ("probe", JackNoStartServer, &status))
        {
            jack_client_close (probe);
            juce::Thread::sleep (200);

            if (waitpid (pid, nullptr, WNOHANG) == 0)
                return;

            pid = -1;
            return;
        }

        if (waitpid (pid, nullptr, WNOHANG) == pid)
        {
            pid = -1;
            return;
        }

        juce::Thread::sleep (50);
    }

    stop();
}

bool JackTestServer::restart()
{
    stop();

    // The name is free once the server has gone; a client's retry may still hold it a moment.
    for (int attempt = 0; attempt < 5 && pid <= 0; ++attempt)
        start (name);

    return isRunning();
}

JackTestServer::~JackTestServer()
{
    stop();

    if (machineLock >= 0)
        close (machineLock);
}

void JackTestServer::stop()
{
    if (pid <= 0)
        return;

    kill (pid, SIGCONT);
    kill (pid, SIGTERM);

    for (int i = 0; i < 100 && waitpid (pid, nullptr, WNOHANG) == 0; ++i)
        juce::Thread::sleep (50);

    if (waitpid (pid, nullptr, WNOHANG) == 0)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }

    pid = -1;
}

} // namespace glim
