#include "devices/JackClient.h"
#include "testing/JackTestServer.h"
#include "testing/LogCapture.h"
#include "testing/MessageDispatch.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace glim::testing_support;

using glim::JackClient;
using glim::JackTestServer;

namespace
{
/** A part that can hold the cycle it is in, and then writes into itself: freed too early, it
    writes into freed memory (AddressSanitizer reports it). */
struct HoldingProcessor : public JackClient::Processor
{
    void process (uint32_t frames) noexcept override
    {
        if (holdRequested.load())
        {
            holding.store (true);

            while (holdRequested.load())
                std::this_thread::sleep_for (std::chrono::microseconds (100));

            holding.store (false);
        }

        framesSeen.fetch_add (frames);
        cycles.fetch_add (1);
    }

    std::atomic<bool> holdRequested{ false }, holding{ false };
    std::atomic<uint64_t> framesSeen{ 0 };
    std::atomic<int> cycles{ 0 };
};

struct ServerLife : public JackClient::Listener
{
    void jackServerStarted() override { ++started; }
    void jackServerGone() override { ++gone; }
    int started = 0, gone = 0;
};

int countEntries (const char* folder)
{
    return juce::File (folder).getNumberOfChildFiles (juce::File::findFilesAndDirectories);
}
} // namespace

// The system's libjack reaches no server while PipeWire runs: the app says how to reach PipeWire's
// JACK ports, finding PipeWire's socket where PipeWire's own clients look for it.
TEST (JackClient, FindsPipeWiresSocketWherePipeWiresClientsLook)
{
    const auto folder = juce::File::createTempFile ("pipewire-runtime");
    const auto other = juce::File::createTempFile ("other-runtime");
    folder.createDirectory();
    other.createDirectory();

    std::vector<int> sockets;
    const auto makeSocket = [&] (const juce::File& file)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        file.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
        const auto fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        sockets.push_back (fd);
    };
    makeSocket (folder.getChildFile ("pipewire-0"));
    makeSocket (folder.getChildFile ("pipewire-custom"));
    other.getChildFile ("pipewire-0").createDirectory(); // a folder is no socket

    struct Case
    {
        const char *runtime, *xdg, *remote;
        juce::String expected;
    };

    const auto path = folder.getFullPathName();
    const Case cases[] = {
        { nullptr, path.toRawUTF8(), nullptr, path + "/pipewire-0" },
        { path.toRawUTF8(), other.getFullPathName().toRawUTF8(), nullptr, path + "/pipewire-0" },
        { nullptr, path.toRawUTF8(), "pipewire-custom", path + "/pipewire-custom" },
        { nullptr, path.toRawUTF8(), "pipewire-9", {} },
        { nullptr, other.getFullPathName().toRawUTF8(), nullptr, {} },
        { nullptr, nullptr, nullptr, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        const auto set = [] (const char* name, const char* value)
        {
            if (value != nullptr)
                setenv (name, value, 1);
            else
                unsetenv (name);
        };
        set ("PIPEWIRE_RUNTIME_DIR", c.runtime);
        set ("XDG_RUNTIME_DIR", c.xdg);
        set ("PIPEWIRE_REMOTE", c.remote);
        unsetenv ("USERPROFILE");
        EXPECT_EQ (JackClient::findPipeWireSocket(), c.expected);
        EXPECT_EQ (JackClient::describeUnreachedPipeWire ("Glimmerbar").contains ("\"pw-jack glimmerbar\""),
                   c.expected.isNotEmpty());
    }

    unsetenv ("PIPEWIRE_RUNTIME_DIR");
    unsetenv ("XDG_RUNTIME_DIR");
    unsetenv ("PIPEWIRE_REMOTE");

    for (const auto fd : sockets)
        ::close (fd);

    folder.deleteRecursively();
    other.deleteRecursively();
}

TEST (JackClient, WithoutServerIsNotRunningAndStartsNone)
{
    setenv ("JACK_DEFAULT_SERVER", ("glimmerbar-absent-client-" + juce::String (getpid())).toRawUTF8(), 1);
    JackClient client ("Glimmerbar");
    EXPECT_FALSE (client.isRunning());
    EXPECT_EQ (client.getHandle(), nullptr);
    EXPECT_EQ (client.getName(), "");
    EXPECT_EQ (client.getBufferSize(), 0);
    EXPECT_TRUE (client.waitForRunningCycle());
    unsetenv ("JACK_DEFAULT_SERVER");
}

// The server's going is noticed on JACK's thread while the process thread may be in the middle
// of a cycle: a part removed then is freed only after that cycle.
// What the MIDI ports wrote around a late cycle may not have reached their peers: the client
// counts such cycles, whether the server reports an xrun (jackd) or only skips ahead (PipeWire).
TEST (JackClient, ACycleThatRunsPastItsPeriodIsCountedLate)
{
    JackTestServer server;

    if (! server.isRunning())
        GTEST_SKIP() << "jackd could not be started";

    JackClient client ("Glimmerbar");
    HoldingProcessor part;
    client.addProcessor (part);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return part.cycles.load() > 8; }));
    const auto before = client.getLateCycleCount();

    // Eight periods of 256 frames at 48 kHz, well within the server's time-out for a client.
    part.holdRequested.store (true);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return part.holding.load(); }));
    std::this_thread::sleep_for (std::chrono::milliseconds (43));
    part.holdRequested.store (false);

    EXPECT_TRUE (dispatchMessagesUntil ([&] { return client.getLateCycleCount() > before; }));
    client.removeProcessor (part);
}

TEST (JackClient, APartRemovedAsTheServerGoesIsFreedOnlyAfterItsCycle)
{
    JackTestServer server;

    if (! server.isRunning())
        GTEST_SKIP() << "jackd could not be started";

    LogCapture log;
    JackClient client ("Glimmerbar");
    ASSERT_TRUE (client.isRunning());
    auto part = std::make_unique<HoldingProcessor>();
    client.addProcessor (*part);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return part->cycles.load() > 2; }));

    part->holdRequested.store (true);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return part->holding.load(); }));

    // A server waiting for a held client may take its stop's full time (it is killed then).
    std::thread stopper ([&] { server.stop(); });
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return ! client.isRunning(); }, 15000));

    std::atomic<bool> removed{ false };
    std::thread remover (
        [&]
        {
            client.removeProcessor (*part);
            removed.store (true);
        });

    juce::Thread::sleep (200);
    EXPECT_FALSE (removed.load()) << "removed while its cycle was still running";
    part->holdRequested.store (false);
    remover.join();
    EXPECT_TRUE (removed.load());
    part.reset();
    stopper.join();
}

TEST (JackClient, EachReturnOfTheServerGetsAFreshClientAndTheDeadOnesAreClosed)
{
    JackTestServer server;

    if (! server.isRunning())
        GTEST_SKIP() << "jackd could not be started";

    LogCapture log;
    JackClient client ("Glimmerbar");
    ServerLife life;
    client.addListener (&life);
    HoldingProcessor part;
    client.addProcessor (part);
    ASSERT_TRUE (client.isRunning());

    const auto restart = [&]
    {
        server.stop();
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return life.gone > life.started; }, 5000));
        ASSERT_TRUE (server.restart());
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return life.started == life.gone; },
                                            3 * JackClient::serverRetryMilliseconds));
    };

    // The first return may set up what libjack keeps for the whole process.
    restart();
    const auto files = countEntries ("/proc/self/fd"), threads = countEntries ("/proc/self/task");

    for (int round = 0; round < 3; ++round)
    {
        restart();
        EXPECT_EQ (client.getName(), "Glimmerbar") << "round " << round;
        const auto cycles = part.cycles.load();
        EXPECT_TRUE (dispatchMessagesUntil ([&] { return part.cycles.load() > cycles + 2; }))
            << "round " << round;
    }

    EXPECT_EQ (life.gone, 4);
    EXPECT_LE (countEntries ("/proc/self/fd"), files) << "a dead client's sockets were kept";
    EXPECT_LE (countEntries ("/proc/self/task"), threads) << "a dead client's threads were kept";

    const auto lines = log.take();
    EXPECT_TRUE (lines.contains ("JACK: the server went away; looking for it every 2 s"));
    EXPECT_TRUE (lines.contains ("JACK: the server is back, client \"Glimmerbar\""));
    client.removeProcessor (part);
    client.removeListener (&life);
}
