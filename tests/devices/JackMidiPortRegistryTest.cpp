/*
 * Tests the JACK MIDI port registry on its own, with no editor or device code in the loop. With no
 * reachable server, every registration returns null and nothing is left open. With a test jackd
 * running, ports are named from one counter shared by outputs and inputs. Each port has the MIDI
 * type and the flags for its direction. Registrations fill a table of maxOpenPorts. Unregistering
 * a port frees its slot and removes its JACK port, but its number is not given out again.
 * ServedRegistry keeps the registry hooked into the client's process callback for as long as the
 * test object lives.
 */
#include "devices/JackMidiPortRegistry.h"
#include "testing/JackTestServer.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

using glim::JackClient;
using glim::JackMidiPort;
using glim::JackMidiPortRegistry;
using glim::JackTestServer;

namespace
{
/** The registry served by the client's process callback, as the MIDI devices serve theirs. */
struct ServedRegistry : public JackClient::Processor
{
    // Both members are built before the constructor body runs, client first and then registry,
    // because that is their declaration order. So addProcessor only hands the client a processor
    // whose registry already exists.
    explicit ServedRegistry (JackClient& clientToUse)
        : client (clientToUse)
        , registry (clientToUse)
    {
        client.addProcessor (*this);
    }

    // The processor is removed in the destructor body, which runs before the registry member is
    // destroyed. The process callback can therefore no longer reach a registry that is being torn
    // down.
    ~ServedRegistry() override { client.removeProcessor (*this); }

    // Forwards each audio cycle's frame count to the registry unchanged.
    void process (uint32_t frames) noexcept override { registry.process (frames); }

    JackClient& client;
    JackMidiPortRegistry registry;
};
} // namespace

TEST (JackMidiPortRegistry, WithoutServerRegistersNothing)
{
    // Sets the default server name to one made unique with this process id, so no running server
    // is expected to answer. The client below is then left without a connection.
    setenv ("JACK_DEFAULT_SERVER", ("glimmerbar-absent-" + juce::String (getpid())).toRawUTF8(), 1);
    JackClient client ("Glimmerbar");
    JackMidiPortRegistry registry (client);

    // Both directions must be refused, and neither refusal may leave an entry in the open-port
    // list.
    EXPECT_EQ (registry.registerPort ("Launchpad S:in", true), nullptr);
    EXPECT_EQ (registry.registerPort ("DAW:out", false), nullptr);
    EXPECT_TRUE (registry.getOpenPorts().empty());
}

// Patchbay connections and saved sessions find the app's ports by these names.
TEST (JackMidiPortRegistry, NamesPortsInOrderUpToAFullTableAndFreesASlotWithItsPort)
{
    JackTestServer server;

    // Without jackd, the test is skipped instead of failed.
    if (! server.isRunning())
        GTEST_SKIP() << "jackd could not be started";

    JackClient client ("Glimmerbar");
    ASSERT_TRUE (client.isRunning());
    ServedRegistry served (client);
    auto& registry = served.registry;

    // JACK names a port "client:port", so the short names below are looked up under this client's
    // own name. The lookup yields null once a port is gone.
    const auto jackPortNamed = [&] (const juce::String& shortName)
    { return jack_port_by_name (client.getHandle(), (client.getName() + ":" + shortName).toRawUTF8()); };

    struct Case
    {
        bool isOutput;
        const char* shortName;
    };

    // Outputs and inputs share one numbering and one table.
    const std::vector<Case> cases{
        { true, "midi_out_1" },  { false, "midi_in_2" },  { true, "midi_out_3" },  { true, "midi_out_4" },
        { false, "midi_in_5" },  { false, "midi_in_6" },  { true, "midi_out_7" },  { false, "midi_in_8" },
        { true, "midi_out_9" },  { true, "midi_out_10" }, { false, "midi_in_11" }, { true, "midi_out_12" },
        { false, "midi_in_13" }, { true, "midi_out_14" }, { false, "midi_in_15" }, { true, "midi_out_16" },
    };
    // The cases must fill the table exactly, so that the next registration meets a full table.
    ASSERT_EQ ((int) cases.size(), JackMidiPortRegistry::maxOpenPorts);

    // Registering does not connect: the target need not be there.
    std::vector<std::unique_ptr<JackMidiPort>> ports;

    for (const auto& [isOutput, shortName] : cases)
    {
        // "Nobody:port" does not exist, yet registration must still succeed and return a port.
        ports.push_back (registry.registerPort ("Nobody:port", isOutput));
        ASSERT_NE (ports.back(), nullptr) << shortName;
        EXPECT_EQ (ports.back()->isOutput(), isOutput) << shortName;

        auto* jackPort = jackPortNamed (shortName);
        ASSERT_NE (jackPort, nullptr) << shortName;
        EXPECT_EQ ((jack_port_flags (jackPort) & JackPortIsOutput) != 0, isOutput) << shortName;
        EXPECT_EQ ((jack_port_flags (jackPort) & JackPortIsInput) != 0, ! isOutput) << shortName;
        EXPECT_STREQ (jack_port_type (jackPort), JACK_DEFAULT_MIDI_TYPE) << shortName;
    }

    std::vector<JackMidiPort*> expectedOpen;

    for (const auto& port : ports)
        expectedOpen.push_back (port.get());

    // getOpenPorts lists ports in the order they were registered.
    EXPECT_EQ (registry.getOpenPorts(), expectedOpen);

    // A full table refuses a port, which takes no number and no JACK port.
    EXPECT_EQ (registry.registerPort ("Nobody:port", true), nullptr);
    // The refused attempt must not use up number 17; the port registered after the removal below
    // is expected to be named midi_out_17.
    EXPECT_EQ (jackPortNamed ("midi_out_17"), nullptr);
    EXPECT_EQ (registry.getOpenPorts(), expectedOpen);

    // A closed port leaves the table and the server; the next port takes its slot, under the
    // next number (a name is never given twice).
    registry.unregisterPort (*ports[4]);
    // ports[4] is the fifth case, midi_in_5; unregistering it must drop that JACK port.
    EXPECT_EQ (jackPortNamed (cases[4].shortName), nullptr);
    // The remaining ports keep their relative order in the open list.
    expectedOpen.erase (expectedOpen.begin() + 4);
    EXPECT_EQ (registry.getOpenPorts(), expectedOpen);
    ports.erase (ports.begin() + 4);

    // The freed slot is taken, but under the next unused number (17), not the freed 5.
    ports.push_back (registry.registerPort ("Nobody:port", true));
    ASSERT_NE (ports.back(), nullptr);
    EXPECT_NE (jackPortNamed ("midi_out_17"), nullptr);
    EXPECT_EQ (jackPortNamed ("midi_in_5"), nullptr);
    expectedOpen.push_back (ports.back().get());
    EXPECT_EQ (registry.getOpenPorts(), expectedOpen);
    // With 16 ports open again, the table is full, whichever direction is requested.
    EXPECT_EQ (registry.registerPort ("Nobody:port", false), nullptr);

    for (auto& port : ports)
        registry.unregisterPort (*port);

    EXPECT_TRUE (registry.getOpenPorts().empty());

    // After everything is unregistered, none of the 17 names still exists on the server.
    for (const auto& [isOutput, shortName] : cases)
        EXPECT_EQ (jackPortNamed (shortName), nullptr) << shortName;

    EXPECT_EQ (jackPortNamed ("midi_out_17"), nullptr);
}
