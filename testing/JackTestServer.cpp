#include "testing/JackTestServer.h"

#include <jack/jack.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace glim
{

JackTestServer::JackTestServer (int sampleRate, int period)
    : name ("glimmerbar-test-" + juce::String (getpid()) + "-"
            + juce::String (juce::Random().nextInt (1 << 30)))
{
    setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);

    const auto rate = juce::String (sampleRate);
    const auto frames = juce::String (period);
    pid = fork();

    if (pid == 0)
    {
        // The server's chatter stays out of the test output.
        const int devNull = open ("/dev/null", O_WRONLY);
        dup2 (devNull, STDOUT_FILENO);
        dup2 (devNull, STDERR_FILENO);
        execlp ("jackd", "jackd", "--no-realtime", "-n", name.toRawUTF8(), "-d", "dummy", "-r",
                rate.toRawUTF8(), "-p", frames.toRawUTF8(), (char*) nullptr);
        _exit (127);
    }

    if (pid < 0)
        return;

    // Up when a client can connect without starting a server.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        jack_status_t status{};

        if (auto* probe = jack_client_open ("probe", JackNoStartServer, &status))
        {
            jack_client_close (probe);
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

JackTestServer::~JackTestServer()
{
    stop();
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

void JackTestServer::freeze (bool frozen)
{
    if (pid > 0)
        kill (pid, frozen ? SIGSTOP : SIGCONT);
}

} // namespace glim
