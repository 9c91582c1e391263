#include "devices/JackMidiDevices.h"
#include "testing/MessageDispatch.h"
#include "testing/JackStandIn.h"
#include "testing/JackTestServer.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <unistd.h>

using namespace glim::testing_support;

using glim::JackClient;
using glim::JackMidiDevices;
using glim::JackStandIn;
using glim::JackTestServer;

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes bytesOf (const juce::MidiMessage& message)
{
    return { message.getRawData(), message.getRawData() + message.getRawDataSize() };
}

juce::StringArray identifiers (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray result;

    for (const auto& device : devices)
    {
        EXPECT_EQ (device.name, device.identifier);
        result.add (device.identifier);
    }

    return result;
}

/** Collects what the stand-in's MIDI input received. */
struct DeviceLog
{
    explicit DeviceLog (JackStandIn& standInToUse)
        : standIn (standInToUse)
    {
    }

    const std::vector<JackStandIn::Received>& update()
    {
        for (auto& message : standIn.takeReceived())
            received.push_back (std::move (message));

        return received;
    }

    JackStandIn& standIn;
    std::vector<JackStandIn::Received> received;
};

struct Listener : public juce::ChangeListener, public juce::MidiInputCallback
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        seen.add (devices->getLaunchpadOutputIdentifier());
    }

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto* thread = juce::Thread::getCurrentThread();
        threadNames.add (thread != nullptr ? thread->getThreadName() : juce::String ("(not ours)"));
        onMessageThread = onMessageThread || juce::MessageManager::getInstance()->isThisTheMessageThread();
        received.push_back (bytesOf (message));
    }

    std::vector<Bytes> getReceived()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return received;
    }

    JackMidiDevices* devices = nullptr;
    juce::StringArray seen;
    std::mutex mutex;
    std::vector<Bytes> received;
    juce::StringArray threadNames;
    bool onMessageThread = false;
};

struct ListChanges : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

struct ServerChanges : public JackClient::Listener
{
    void jackServerStarted() override { ++count; }
    void jackServerGone() override { ++count; }
    int count = 0;
};

/**
    A JACK client with a MIDI output port whose process callback can hold a cycle. A client
    connected downstream of it runs its part of a cycle only after it: while the gate holds, that
    client's callback for the cycle waits, though the cycle (and the graph it uses) has begun.
    Test thread, and JACK's process thread.
*/
class CycleGate
{
public:
    CycleGate()
    {
        client = jack_client_open ("Gate", JackNoStartServer, nullptr);

        if (client == nullptr)
            return;

        port = jack_port_register (client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback (client, process, this);

        if (port == nullptr || jack_activate (client) != 0)
        {
            jack_client_close (client);
            client = nullptr;
        }
    }

    ~CycleGate()
    {
        release();

        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
    }

    bool isOpen() const noexcept { return client != nullptr; }

    /** Holds the next cycle in this client's callback; true once it is held. The hold ends by
        itself after holdLimitMs, well within the test server's client time-out. */
    bool hold()
    {
        holdRequested = true;
        return dispatchMessagesUntil ([this] { return holding.load(); });
    }

    /** Ends the hold; true when it had not yet ended by itself. */
    bool release()
    {
        holdRequested = false;
        return ! heldTooLong.load();
    }

    /** Returns once `count` more cycles have run through this client. */
    bool waitForCycles (int count)
    {
        const auto target = cycles.load() + count;
        return dispatchMessagesUntil ([&] { return cycles.load() >= target; });
    }

    // The test server drops a client whose cycle takes 500 ms (times waitScale).
    static constexpr int holdLimitMs = 300 * waitScale;

private:
    static int process (jack_nframes_t frames, void* context)
    {
        auto& gate = *static_cast<CycleGate*> (context);
        jack_midi_clear_buffer (jack_port_get_buffer (gate.port, frames));

        if (gate.holdRequested.load())
        {
            gate.holding = true;
            int waited = 0;

            for (; waited < holdLimitMs && gate.holdRequested.load(); ++waited)
                usleep (1000);

            gate.heldTooLong = waited == holdLimitMs;
            gate.holdRequested = false;
            gate.holding = false;
        }

        ++gate.cycles;
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::atomic<bool> holdRequested{ false }, holding{ false }, heldTooLong{ false };
    std::atomic<int> cycles{ 0 };
};

/** Returns once the stand-in's process callback has run twice since the call: a message given to
    it before has then gone through a whole cycle, and through every client downstream of it. */
bool waitForTwoCycles (JackStandIn& standIn)
{
    for (int i = 0; i < 2; ++i)
    {
        const auto before = standIn.getStepCount();
        standIn.setTonePeak (0.0f); // applied by the next callback, which counts it

        if (! dispatchMessagesUntil ([&] { return standIn.getStepCount() > before; }))
            return false;
    }

    return true;
}

/** A part of the app's client whose next cycle, once asked, runs late by the given time. */
struct LateCycle : public JackClient::Processor
{
    void process (uint32_t) noexcept override
    {
        if (const auto ms = lateByMs.exchange (0); ms > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (ms));
    }

    std::atomic<int> lateByMs{ 0 };
};

class JackMidiDevicesWithServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<JackTestServer>();

        if (! server->isRunning())
            GTEST_SKIP() << "jackd could not be started";
    }

    std::unique_ptr<JackTestServer> server;
};
} // namespace

TEST (JackMidiDevices, WithoutServerListsNothingOpensNothingAndStartsNoServer)
{
    setenv ("JACK_DEFAULT_SERVER", ("glimmerbar-absent-" + juce::String (getpid())).toRawUTF8(), 1);

    JackClient client ("Glimmerbar");

    JackMidiDevices devices (client);
    EXPECT_FALSE (devices.isRunning());
    EXPECT_TRUE (devices.getOutputDevices().isEmpty());
    EXPECT_TRUE (devices.getInputDevices().isEmpty());

    Listener listener;
    EXPECT_EQ (devices.openOutput ("Launchpad S:in"), nullptr);
    EXPECT_EQ (devices.openInput ("DAW:out", listener), nullptr);

    // The choice is kept for a server that may come later; there is nothing to send to.
    devices.setLaunchpadOutput ("Launchpad S:in");
    EXPECT_EQ (devices.getLaunchpadOutputIdentifier(), "Launchpad S:in");
    EXPECT_EQ (devices.getLaunchpadOutput(), nullptr);

    // Had the client started a server, a second client would find it now.
    JackStandIn probe (JackStandIn::Options{});
    EXPECT_FALSE (probe.isOpen());
}

TEST (JackMidiDevices, ServerStartedLaterIsFoundAndTheChosenLaunchpadTakenOver)
{
    setenv ("JACK_DEFAULT_SERVER", ("glimmerbar-absent-" + juce::String (getpid())).toRawUTF8(), 1);
    JackClient client ("Glimmerbar");
    JackMidiDevices devices (client);
    Listener listener;
    listener.devices = &devices;
    devices.addChangeListener (&listener);
    ListChanges listChanges;
    devices.addDeviceListListener (&listChanges);
    devices.setLaunchpadOutput ("Launchpad S:in");
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.seen.size() == 1; }));
    EXPECT_FALSE (devices.isRunning());

    JackTestServer server;

    if (! server.isRunning())
        GTEST_SKIP() << "jackd could not be started";

    JackStandIn launchpad ({ "Launchpad S", "in", "", 0 });
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.seen.size() >= 3; },
                                        3 * JackClient::serverRetryMilliseconds));
    EXPECT_TRUE (devices.isRunning());
    EXPECT_GT (listChanges.count, 0);
    EXPECT_EQ (listener.seen, juce::StringArray ({ "Launchpad S:in", "", "Launchpad S:in" }));
    EXPECT_EQ (identifiers (devices.getOutputDevices()), juce::StringArray ("Launchpad S:in"));

    ASSERT_NE (devices.getLaunchpadOutput(), nullptr);
    EXPECT_TRUE (devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));
    DeviceLog log (launchpad);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return ! log.update().empty(); }));
    EXPECT_EQ (log.received[0].bytes, (Bytes{ 0xB0, 0x00, 0x00 }));

    devices.removeChangeListener (&listener);
    devices.removeDeviceListListener (&listChanges);
}

TEST (JackMidiDevices, PortNamesHaveClientAndPort)
{
    const std::vector<std::pair<const char*, bool>> cases{
        { "Launchpad S:in", true }, { "a2j:Midi Through [14] (playback): Port-0", true },
        { "Launchpad S", false },   { ":in", false },
        { "Launchpad S:", false },  { "", false },
    };

    for (const auto& [name, expected] : cases)
        EXPECT_EQ (JackMidiDevices::looksLikePortName (name), expected) << name;
}

TEST_F (JackMidiDevicesWithServer, ListsOtherClientsPortsByFullNameAndNeverItsOwn)
{
    JackStandIn launchpad ({ "Launchpad S", "in", "out", 0 });
    ASSERT_TRUE (launchpad.isOpen());

    JackClient client ("Glimmerbar");

    JackMidiDevices devices (client);
    ASSERT_TRUE (devices.isRunning());
    EXPECT_EQ (identifiers (devices.getOutputDevices()), juce::StringArray ("Launchpad S:in"));
    EXPECT_EQ (identifiers (devices.getInputDevices()), juce::StringArray ("Launchpad S:out"));

    // Ports it registers for itself stay off both lists.
    auto output = devices.openOutput ("Launchpad S:in");
    Listener listener;
    auto input = devices.openInput ("Launchpad S:out", listener);
    ASSERT_NE (output, nullptr);
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (identifiers (devices.getOutputDevices()), juce::StringArray ("Launchpad S:in"));
    EXPECT_EQ (identifiers (devices.getInputDevices()), juce::StringArray ("Launchpad S:out"));

    EXPECT_EQ (devices.openOutput ("Launchpad S:out"), nullptr) << "an output port is not an output device";
    EXPECT_EQ (devices.openOutput ("Nobody:in"), nullptr);
}

TEST_F (JackMidiDevicesWithServer, SendsArriveWholeInOrderAtTheStartOfACycle)
{
    JackStandIn launchpad ({ "Launchpad S", "in", "", 0 });
    JackClient client ("Glimmerbar");
    JackMidiDevices devices (client);
    auto output = devices.openOutput ("Launchpad S:in");
    ASSERT_NE (output, nullptr);

    std::vector<Bytes> sent{ { 0xB0, 0x00, 0x00 }, { 0xF0, 0x00, 0x20, 0x29, 0x02, 0xF7 } };

    for (int i = 0; i < 200; ++i)
        sent.push_back ({ 0x90, uint8_t (i % 0x78), uint8_t (i % 0x40) });

    for (const auto& bytes : sent)
        EXPECT_TRUE (output->sendMessageNow (juce::MidiMessage (bytes.data(), (int) bytes.size())));

    DeviceLog log (launchpad);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return log.update().size() >= sent.size(); }));

    std::vector<Bytes> arrived;

    for (const auto& message : log.received)
    {
        arrived.push_back (message.bytes);
        EXPECT_EQ (message.frame % 256, 0u) << "not at the start of a cycle";
    }

    EXPECT_EQ (arrived, sent);
}

TEST_F (JackMidiDevicesWithServer, FullRingFailsTheSendInsteadOfDroppingIt)
{
    JackStandIn launchpad ({ "Launchpad S", "in", "", 0 });
    CycleGate gate;
    ASSERT_TRUE (gate.isOpen());
    JackClient client ("Glimmerbar");
    JackMidiDevices devices (client);
    Listener listener;
    auto input = devices.openInput ("Gate:out", listener); // the client runs after the gate
    auto output = devices.openOutput ("Launchpad S:in");
    ASSERT_NE (input, nullptr);
    ASSERT_NE (output, nullptr);
    ASSERT_TRUE (gate.waitForCycles (3));

    // While the gate holds a cycle nothing drains the ring, however fast or slow the sends are.
    // Each message takes at least its three bytes and a size header.
    ASSERT_TRUE (gate.hold());
    constexpr int mostThatFit = (int) (2 * JackMidiDevices::ringBytes / 7);
    int accepted = 0;
    bool failed = false;

    while (accepted <= mostThatFit && ! failed)
    {
        if (output->sendMessageNow (juce::MidiMessage (0x90, accepted % 0x78, 0x3C)))
            ++accepted;
        else
            failed = true;
    }

    ASSERT_TRUE (gate.release()) << "the sends took longer than the gate holds a cycle";
    EXPECT_TRUE (failed) << accepted << " messages went into the ring and none failed";

    // Everything accepted arrives, in order.
    DeviceLog log (launchpad);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return (int) log.update().size() >= accepted; }, 10000))
        << log.received.size() << " of " << accepted << " accepted messages arrived";
    EXPECT_EQ ((int) log.received.size(), accepted);

    for (int i = 0; i < (int) log.received.size(); ++i)
        if (log.received[(size_t) i].bytes != Bytes{ 0x90, uint8_t (i % 0x78), 0x3C })
            FAIL() << "message " << i << " out of order";
}

// A new connection shows in the graph only from the next cycle on: messages sent at once must not
// be drained into the port before it, where nothing receives them.
TEST_F (JackMidiDevicesWithServer, SendsRightAfterOpeningWaitForTheConnectionInsteadOfBeingLost)
{
    JackStandIn launchpad ({ "Launchpad S", "in", "", 0 });
    CycleGate gate;
    ASSERT_TRUE (gate.isOpen());
    JackClient client ("Glimmerbar");
    JackMidiDevices devices (client);

    // Downstream of the gate, the client's callback for a cycle runs only once the gate lets it.
    Listener listener;
    auto input = devices.openInput ("Gate:out", listener);
    ASSERT_NE (input, nullptr);
    ASSERT_TRUE (gate.waitForCycles (3));

    // The output is opened and sent to in the middle of a cycle that began without its connection.
    ASSERT_TRUE (gate.hold());
    auto output = devices.openOutput ("Launchpad S:in");
    ASSERT_NE (output, nullptr);
    EXPECT_TRUE (output->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));
    ASSERT_TRUE (gate.release()) << "opening the port took longer than the gate holds a cycle";

    DeviceLog log (launchpad);
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return ! log.update().empty(); }))
        << "the message sent right after opening was lost";
}

TEST_F (JackMidiDevicesWithServer, InputDeliversOnItsOwnThreadOnlyWhileStarted)
{
    JackStandIn daw ({ "DAW", "", "mcu", 0 });
    JackClient client ("Glimmerbar");
    JackMidiDevices devices (client);
    Listener listener;
    auto input = devices.openInput ("DAW:mcu", listener);
    ASSERT_NE (input, nullptr);

    // Through a whole cycle, and so into the input's ring, before the start.
    daw.send ({ 0xD0, 0x0C });
    ASSERT_TRUE (waitForTwoCycles (daw));
    EXPECT_TRUE (listener.getReceived().empty()) << "delivered before start";

    input->start();
    const std::vector<Bytes> sent{ { 0xD0, 0x0C }, { 0xD0, 0x1E }, { 0x90, 0x00, 0x7F } };

    for (const auto& bytes : sent)
        daw.send (bytes);

    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.getReceived().size() >= sent.size(); }));
    EXPECT_EQ (listener.getReceived(), sent);
    EXPECT_FALSE (listener.onMessageThread);
    EXPECT_EQ (listener.threadNames[0], "JACK MIDI input");

    input->stop();
    daw.send ({ 0xD0, 0x2F });
    ASSERT_TRUE (waitForTwoCycles (daw));
    EXPECT_EQ (listener.getReceived().size(), sent.size()) << "delivered after stop";
}

TEST_F (JackMidiDevicesWithServer, InputWhoseSourceVanishesAndReturnsBeforeAnUpdateDeliversAgain)
{
    auto daw = std::make_unique<JackStandIn> (JackStandIn::Options{ "DAW", "", "mcu", 0 });
    JackClient client ("Glimmerbar");
    JackMidiDevices devices (client);
    ListChanges listChanges;
    devices.addDeviceListListener (&listChanges);
    Listener listener;
    auto input = devices.openInput ("DAW:mcu", listener);
    ASSERT_NE (input, nullptr);
    input->start();
    ASSERT_TRUE (waitForTwoCycles (*daw));
    daw->send ({ 0xD0, 0x0C });
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.getReceived().size() == 1; }));

    // The DAW's port goes and comes back while the message thread is busy: the device-list update
    // that follows finds it listed as before, and the engine keeps the input open.
    daw.reset();
    daw = std::make_unique<JackStandIn> (JackStandIn::Options{ "DAW", "", "mcu", 0 });
    listChanges.count = 0;
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listChanges.count > 0; }));
    EXPECT_EQ (identifiers (devices.getInputDevices()), juce::StringArray ("DAW:mcu"));

    ASSERT_TRUE (waitForTwoCycles (*daw)); // the connection made again is in the graph
    daw->send ({ 0xD0, 0x1E });
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return listener.getReceived().size() == 2; }))
        << "nothing arrives from the port that came back";
    EXPECT_EQ (listener.getReceived().back(), (Bytes{ 0xD0, 0x1E }));

    devices.removeDeviceListListener (&listChanges);
}

TEST_F (JackMidiDevicesWithServer, VanishedLaunchpadFailsSendsAndIsTakenOverWhenItReturns)
{
    auto launchpad = std::make_unique<JackStandIn> (JackStandIn::Options{ "Launchpad S", "in", "", 0 });
    JackClient client ("Glimmerbar");
    JackMidiDevices devices (client);
    Listener listener;
    listener.devices = &devices;
    devices.addChangeListener (&listener);
    ListChanges listChanges;
    devices.addDeviceListListener (&listChanges);

    devices.setLaunchpadOutput ("Launchpad S:in");
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.seen.size() == 1; }));
    EXPECT_EQ (listener.seen, juce::StringArray ("Launchpad S:in"));
    ASSERT_NE (devices.getLaunchpadOutput(), nullptr);
    EXPECT_TRUE (devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));

    launchpad.reset();
    listChanges.count = 0;
    ASSERT_TRUE (dispatchMessagesUntil (
        [&] { return devices.getOutputDevices().isEmpty() && listChanges.count > 0; }));
    ASSERT_NE (devices.getLaunchpadOutput(), nullptr);
    EXPECT_FALSE (devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));
    EXPECT_EQ (devices.getLaunchpadOutputIdentifier(), "Launchpad S:in");

    // Back again: listeners see the identifier go and come, as for a newly chosen device.
    listener.seen.clear();
    launchpad = std::make_unique<JackStandIn> (JackStandIn::Options{ "Launchpad S", "in", "", 0 });
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.seen.size() >= 2; }));
    EXPECT_EQ (listener.seen, juce::StringArray ({ "", "Launchpad S:in" }));

    EXPECT_TRUE (devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));
    DeviceLog log (*launchpad);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return ! log.update().empty(); }));
    EXPECT_EQ (log.received[0].bytes, (Bytes{ 0xB0, 0x00, 0x00 }));

    devices.removeChangeListener (&listener);
    devices.removeDeviceListListener (&listChanges);
}

// The Launchpad's port goes and comes back while the message thread is busy (two registration
// notices merged into one update), or its connection is undone in a patchbay: either way the
// device hears nothing until it is connected again, and then it is taken over like a new choice.
TEST_F (JackMidiDevicesWithServer, LaunchpadConnectedAgainAfterAGapIsTakenOverEvenWithinOneUpdate)
{
    auto launchpad = std::make_unique<JackStandIn> (JackStandIn::Options{ "Launchpad S", "in", "", 0 });
    JackClient client ("Glimmerbar");
    JackMidiDevices devices (client);
    Listener listener;
    listener.devices = &devices;
    devices.addChangeListener (&listener);
    devices.setLaunchpadOutput ("Launchpad S:in");
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.seen.size() == 1; }));

    struct Gap
    {
        const char* what;
        std::function<void()> make;
    };

    const std::vector<Gap> gaps{
        { "the port vanished and came back within one update",
          [&]
          {
              launchpad.reset();
              launchpad = std::make_unique<JackStandIn> (JackStandIn::Options{ "Launchpad S", "in", "", 0 });
          } },
        { "the connection undone in a patchbay",
          [&]
          {
              auto* patchbay = jack_client_open ("Patchbay", JackNoStartServer, nullptr);
              ASSERT_NE (patchbay, nullptr);
              EXPECT_EQ (jack_disconnect (patchbay, "Glimmerbar:midi_out_1", "Launchpad S:in"), 0);
              jack_client_close (patchbay);

              // Until the app hears of it, a send fails instead of going nowhere.
              juce::Thread::sleep (100);
              EXPECT_FALSE (devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));
          } },
        { "the port came back connected by another client first (a session manager, PipeWire)",
          [&]
          {
              launchpad.reset();
              dispatchMessagesFor (300);
              launchpad = std::make_unique<JackStandIn> (JackStandIn::Options{ "Launchpad S", "in", "", 0 });
              auto* patchbay = jack_client_open ("Patchbay", JackNoStartServer, nullptr);
              ASSERT_NE (patchbay, nullptr);
              EXPECT_EQ (jack_connect (patchbay, "Glimmerbar:midi_out_1", "Launchpad S:in"), 0);
              jack_client_close (patchbay);
          } },
    };

    for (const auto& gap : gaps)
    {
        listener.seen.clear();
        gap.make();
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.seen.size() >= 2; })) << gap.what;
        EXPECT_EQ (listener.seen, juce::StringArray ({ "", "Launchpad S:in" })) << gap.what;

        ASSERT_NE (devices.getLaunchpadOutput(), nullptr);
        EXPECT_TRUE (devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)))
            << gap.what;
        DeviceLog log (*launchpad);
        log.update();
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return ! log.update().empty(); })) << gap.what;
        EXPECT_EQ (log.received.back().bytes, (Bytes{ 0xB0, 0x00, 0x00 })) << gap.what;
    }

    devices.removeChangeListener (&listener);
}

TEST_F (JackMidiDevicesWithServer, ChoosingAPortThatIsNotThereYetConnectsItWhenItAppears)
{
    JackClient client ("Glimmerbar");
    JackMidiDevices devices (client);
    Listener listener;
    listener.devices = &devices;
    devices.addChangeListener (&listener);

    devices.setLaunchpadOutput ("Launchpad S:in");
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.seen.size() == 1; }));
    ASSERT_NE (devices.getLaunchpadOutput(), nullptr);
    EXPECT_FALSE (devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));

    JackStandIn launchpad ({ "Launchpad S", "in", "", 0 });
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.seen.size() >= 3; }));
    EXPECT_EQ (listener.seen, juce::StringArray ({ "Launchpad S:in", "", "Launchpad S:in" }));
    EXPECT_TRUE (devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));

    // Choosing none closes the port.
    devices.setLaunchpadOutput ({});
    EXPECT_EQ (devices.getLaunchpadOutput(), nullptr);
    EXPECT_EQ (devices.getLaunchpadOutputIdentifier(), "");
    devices.removeChangeListener (&listener);
}

TEST_F (JackMidiDevicesWithServer, ServerThatQuitsFailsSendsAndEmptiesTheLists)
{
    JackStandIn launchpad ({ "Launchpad S", "in", "", 0 });
    JackClient client ("Glimmerbar");
    JackMidiDevices devices (client);
    devices.setLaunchpadOutput ("Launchpad S:in");
    ASSERT_NE (devices.getLaunchpadOutput(), nullptr);

    server->stop();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return ! devices.isRunning(); }, 10000));
    EXPECT_TRUE (devices.getOutputDevices().isEmpty());
    EXPECT_FALSE (devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));
}

// With long periods the port used to be unregistered before the next cycle took its last
// messages: a reset sent just before quitting never reached the device.
TEST (JackMidiDevicesWithLongPeriods, LastMessagesBeforeAPortGoesReachTheDevice)
{
    JackTestServer server (48000, 4096);

    if (! server.isRunning())
        GTEST_SKIP() << "jackd could not be started";

    JackStandIn launchpad ({ "Launchpad S", "in", "", 0 });
    JackStandIn other ({ "Other", "in", "", 0 });
    DeviceLog log (launchpad);
    const Bytes reset{ 0xB0, 0x00, 0x00 };

    struct Case
    {
        const char* what;
        std::function<void (std::unique_ptr<JackMidiDevices>&)> sendAndLetGo;
    };

    const std::vector<Case> cases{
        { "an output handle closed right after a send",
          [&] (auto& devices)
          {
              auto output = devices->openOutput ("Launchpad S:in");
              ASSERT_NE (output, nullptr);
              EXPECT_TRUE (output->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));
          } },
        { "the chosen Launchpad replaced by another port",
          [&] (auto& devices)
          {
              devices->setLaunchpadOutput ("Launchpad S:in");
              ASSERT_NE (devices->getLaunchpadOutput(), nullptr);
              EXPECT_TRUE (devices->getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));
              devices->setLaunchpadOutput ("Other:in");
          } },
        { "the client closed at quit",
          [&] (auto& devices)
          {
              devices->setLaunchpadOutput ("Launchpad S:in");
              ASSERT_NE (devices->getLaunchpadOutput(), nullptr);
              EXPECT_TRUE (devices->getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));
              devices.reset();
          } },
    };

    for (const auto& c : cases)
    {
        for (int run = 0; run < 3; ++run)
        {
            auto client = std::make_unique<JackClient> ("Glimmerbar");
            auto devices = std::make_unique<JackMidiDevices> (*client);
            ASSERT_TRUE (devices->isRunning());
            log.update();
            const auto before = log.received.size();
            const auto lateBefore = client->getLateCycleCount();
            c.sendAndLetGo (devices);
            devices.reset();
            // A cycle that ran late before the port went (a busy machine) sends the last message
            // once more; one late only after it had gone, by the time the count is read, does not.
            const auto ranLate = client->getLateCycleCount() != lateBefore;
            client.reset();

            // Nothing more is sent: whatever is to arrive has by two periods later.
            juce::Thread::sleep (2 * 86 * waitScale);
            log.update();
            EXPECT_GE (log.received.size(), before + 1) << c.what << ", run " << run;
            EXPECT_LE (log.received.size(), before + (ranLate ? 2u : 1u)) << c.what << ", run " << run;

            if (log.received.size() > before)
            {
                EXPECT_EQ (log.received.back().bytes, reset) << c.what;
            }
        }
    }
}

// PipeWire drops the MIDI of a cycle its graph ran late: the reset sent at quit would leave the
// device lit. A closing output whose last message went around a late cycle sends it once more.
TEST_F (JackMidiDevicesWithServer, LastMessageAroundALateCycleIsSentOnceMoreAtTheClose)
{
    JackStandIn launchpad ({ "Launchpad S", "in", "", 0 });
    DeviceLog log (launchpad);
    JackClient client ("Glimmerbar");
    JackMidiDevices devices (client);
    LateCycle late;
    client.addProcessor (late);

    const auto resetsReceived = [&]
    {
        log.update();
        return std::count_if (log.received.begin(), log.received.end(),
                              [] (const auto& m) {
                                  return m.bytes == Bytes{ 0xB0, 0x00, 0x00 };
                              });
    };

    for (const bool runLate : { false, true })
    {
        SCOPED_TRACE (runLate ? "a late cycle" : "no late cycle");
        auto output = devices.openOutput ("Launchpad S:in");
        ASSERT_NE (output, nullptr);
        log.update();
        log.received.clear();
        ASSERT_TRUE (output->sendMessageNow (juce::MidiMessage (0x90, 0, 60)));
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return ! log.update().empty(); }));

        const auto lateBefore = client.getLateCycleCount();
        ASSERT_TRUE (output->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));

        if (runLate)
        {
            // The server may drop what that cycle carried, as PipeWire does.
            late.lateByMs.store (43);
            ASSERT_TRUE (dispatchMessagesUntil ([&] { return client.getLateCycleCount() != lateBefore; }));
        }

        // Whatever arrives of the send has arrived by then.
        dispatchMessagesUntil ([&] { return resetsReceived() > 0; }, 300);

        if (! runLate && client.getLateCycleCount() != lateBefore)
            GTEST_SKIP() << "the machine made a cycle late by itself";

        const auto beforeClose = resetsReceived();
        output.reset();
        dispatchMessagesUntil ([&] { return resetsReceived() > beforeClose; }, 300);
        EXPECT_EQ (resetsReceived(), beforeClose + (runLate ? 1 : 0));
        ASSERT_FALSE (log.received.empty());
        EXPECT_EQ (log.received.back().bytes, (Bytes{ 0xB0, 0x00, 0x00 }));
    }

    // An output that never sent anything has nothing to send again.
    {
        auto output = devices.openOutput ("Launchpad S:in");
        ASSERT_NE (output, nullptr);
        log.update();
        log.received.clear();
        const auto lateBefore = client.getLateCycleCount();
        late.lateByMs.store (43);
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return client.getLateCycleCount() != lateBefore; }));
        output.reset();
        dispatchMessagesUntil ([&] { return ! log.update().empty(); }, 300);
        EXPECT_TRUE (log.received.empty()) << "the silent output's close sent something";
    }

    client.removeProcessor (late);
}

TEST_F (JackMidiDevicesWithServer, ServerRestartBringsPortsBackAndTakesTheLaunchpadOverAgain)
{
    auto launchpad = std::make_unique<JackStandIn> (JackStandIn::Options{ "Launchpad S", "in", "", 0 });
    auto daw = std::make_unique<JackStandIn> (JackStandIn::Options{ "DAW", "", "mcu", 0 });
    JackClient client ("Glimmerbar");
    JackMidiDevices devices (client);
    Listener listener;
    listener.devices = &devices;
    devices.addChangeListener (&listener);
    ListChanges listChanges;
    ServerChanges serverChanges;
    devices.addDeviceListListener (&listChanges);
    client.addListener (&serverChanges);

    devices.setLaunchpadOutput ("Launchpad S:in");
    auto input = devices.openInput ("DAW:mcu", listener);
    ASSERT_NE (input, nullptr);
    input->start();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.seen.size() == 1; }));

    // The server goes: the clients around go with it.
    launchpad.reset();
    daw.reset();
    dispatchMessagesFor (100);
    listChanges.count = 0;
    server->stop();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return ! devices.isRunning(); }, 5000));
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return serverChanges.count == 1 && listChanges.count > 0; }));
    EXPECT_TRUE (devices.getOutputDevices().isEmpty());
    EXPECT_TRUE (devices.getInputDevices().isEmpty());
    EXPECT_FALSE (devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));

    // Back under the same name, with the devices around it: everything chosen works again.
    ASSERT_TRUE (server->restart());
    launchpad = std::make_unique<JackStandIn> (JackStandIn::Options{ "Launchpad S", "in", "", 0 });
    daw = std::make_unique<JackStandIn> (JackStandIn::Options{ "DAW", "", "mcu", 0 });
    listener.seen.clear();
    listChanges.count = 0;
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.seen.size() >= 2; },
                                        3 * JackClient::serverRetryMilliseconds));
    EXPECT_TRUE (devices.isRunning());
    EXPECT_EQ (serverChanges.count, 2);
    EXPECT_GT (listChanges.count, 0);
    EXPECT_EQ (listener.seen, juce::StringArray ({ "", "Launchpad S:in" }));

    EXPECT_TRUE (devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));
    DeviceLog log (*launchpad);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return ! log.update().empty(); }));
    EXPECT_EQ (log.received[0].bytes, (Bytes{ 0xB0, 0x00, 0x00 }));

    const auto receivedBefore = listener.getReceived().size();
    ASSERT_TRUE (dispatchMessagesUntil (
        [&]
        {
            daw->send ({ 0xD0, 0x0C });
            return listener.getReceived().size() > receivedBefore;
        }));
    EXPECT_EQ (listener.getReceived().back(), (Bytes{ 0xD0, 0x0C }));

    input.reset();
    devices.removeChangeListener (&listener);
    devices.removeDeviceListListener (&listChanges);
    client.removeListener (&serverChanges);
}
