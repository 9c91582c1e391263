#include "devices/JackMidiDevices.h"
#include "testing/MessageDispatch.h"
#include "testing/JackStandIn.h"
#include "testing/JackTestServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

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

    JackMidiDevices devices ("Glimmerbar MIDI");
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
    JackMidiDevices devices ("Glimmerbar MIDI");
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
                                        3 * JackMidiDevices::serverRetryMilliseconds));
    EXPECT_TRUE (devices.isRunning());
    EXPECT_GT (listChanges.count, 0);
    EXPECT_EQ (listener.seen, juce::StringArray ({ "Launchpad S:in", "", "Launchpad S:in" }));
    EXPECT_EQ (identifiers (devices.getOutputDevices()), juce::StringArray ("Launchpad S:in"));

    ASSERT_NE (devices.getLaunchpadOutput(), nullptr);
    devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0));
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

    JackMidiDevices devices ("Glimmerbar MIDI");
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
    JackMidiDevices devices ("Glimmerbar MIDI");
    auto output = devices.openOutput ("Launchpad S:in");
    ASSERT_NE (output, nullptr);

    std::vector<Bytes> sent{ { 0xB0, 0x00, 0x00 }, { 0xF0, 0x00, 0x20, 0x29, 0x02, 0xF7 } };

    for (int i = 0; i < 200; ++i)
        sent.push_back ({ 0x90, uint8_t (i % 0x78), uint8_t (i % 0x40) });

    for (const auto& bytes : sent)
        output->sendMessageNow (juce::MidiMessage (bytes.data(), (int) bytes.size()));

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
    JackMidiDevices devices ("Glimmerbar MIDI");
    auto output = devices.openOutput ("Launchpad S:in");
    ASSERT_NE (output, nullptr);

    // Sends fill the ring far faster than the cycles drain it (a cycle takes what fits in one
    // port buffer), so it fills while the server runs. Stopping the server instead could stop it
    // in the middle of a cycle, after which it drops the client as too slow.
    int accepted = 0;
    bool failed = false;

    for (; accepted < 100000 && ! failed; ++accepted)
    {
        try
        {
            output->sendMessageNow (juce::MidiMessage (0x90, accepted % 0x78, 0x3C));
        }
        catch (const std::exception&)
        {
            failed = true;
            --accepted;
        }
    }

    EXPECT_TRUE (failed);

    // Everything accepted arrives, in order.
    DeviceLog log (launchpad);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return (int) log.update().size() >= accepted; }, 10000))
        << log.received.size() << " of " << accepted << " accepted messages arrived";
    EXPECT_EQ ((int) log.received.size(), accepted);

    for (int i = 0; i < (int) log.received.size(); ++i)
        if (log.received[(size_t) i].bytes != Bytes{ 0x90, uint8_t (i % 0x78), 0x3C })
            FAIL() << "message " << i << " out of order";
}

TEST_F (JackMidiDevicesWithServer, InputDeliversOnItsOwnThreadOnlyWhileStarted)
{
    JackStandIn daw ({ "DAW", "", "mcu", 0 });
    JackMidiDevices devices ("Glimmerbar MIDI");
    Listener listener;
    auto input = devices.openInput ("DAW:mcu", listener);
    ASSERT_NE (input, nullptr);

    // Given the time of a few cycles to arrive (more in a slowed build).
    daw.send ({ 0xD0, 0x0C });
    juce::Thread::sleep (100 * waitScale);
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
    juce::Thread::sleep (100 * waitScale);
    EXPECT_EQ (listener.getReceived().size(), sent.size()) << "delivered after stop";
}

TEST_F (JackMidiDevicesWithServer, VanishedLaunchpadFailsSendsAndIsTakenOverWhenItReturns)
{
    auto launchpad = std::make_unique<JackStandIn> (JackStandIn::Options{ "Launchpad S", "in", "", 0 });
    JackMidiDevices devices ("Glimmerbar MIDI");
    Listener listener;
    listener.devices = &devices;
    devices.addChangeListener (&listener);
    ListChanges listChanges;
    devices.addDeviceListListener (&listChanges);

    devices.setLaunchpadOutput ("Launchpad S:in");
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.seen.size() == 1; }));
    EXPECT_EQ (listener.seen, juce::StringArray ("Launchpad S:in"));
    ASSERT_NE (devices.getLaunchpadOutput(), nullptr);
    EXPECT_NO_THROW (devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));

    launchpad.reset();
    listChanges.count = 0;
    ASSERT_TRUE (dispatchMessagesUntil (
        [&] { return devices.getOutputDevices().isEmpty() && listChanges.count > 0; }));
    ASSERT_NE (devices.getLaunchpadOutput(), nullptr);
    EXPECT_ANY_THROW (devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));
    EXPECT_EQ (devices.getLaunchpadOutputIdentifier(), "Launchpad S:in");

    // Back again: listeners see the identifier go and come, as for a newly chosen device.
    listener.seen.clear();
    launchpad = std::make_unique<JackStandIn> (JackStandIn::Options{ "Launchpad S", "in", "", 0 });
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.seen.size() >= 2; }));
    EXPECT_EQ (listener.seen, juce::StringArray ({ "", "Launchpad S:in" }));

    devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0));
    DeviceLog log (*launchpad);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return ! log.update().empty(); }));
    EXPECT_EQ (log.received[0].bytes, (Bytes{ 0xB0, 0x00, 0x00 }));

    devices.removeChangeListener (&listener);
    devices.removeDeviceListListener (&listChanges);
}

TEST_F (JackMidiDevicesWithServer, ChoosingAPortThatIsNotThereYetConnectsItWhenItAppears)
{
    JackMidiDevices devices ("Glimmerbar MIDI");
    Listener listener;
    listener.devices = &devices;
    devices.addChangeListener (&listener);

    devices.setLaunchpadOutput ("Launchpad S:in");
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.seen.size() == 1; }));
    ASSERT_NE (devices.getLaunchpadOutput(), nullptr);
    EXPECT_ANY_THROW (devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));

    JackStandIn launchpad ({ "Launchpad S", "in", "", 0 });
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.seen.size() >= 3; }));
    EXPECT_EQ (listener.seen, juce::StringArray ({ "Launchpad S:in", "", "Launchpad S:in" }));
    EXPECT_NO_THROW (devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));

    // Choosing none closes the port.
    devices.setLaunchpadOutput ({});
    EXPECT_EQ (devices.getLaunchpadOutput(), nullptr);
    EXPECT_EQ (devices.getLaunchpadOutputIdentifier(), "");
    devices.removeChangeListener (&listener);
}

TEST_F (JackMidiDevicesWithServer, ServerThatQuitsFailsSendsAndEmptiesTheLists)
{
    JackStandIn launchpad ({ "Launchpad S", "in", "", 0 });
    JackMidiDevices devices ("Glimmerbar MIDI");
    devices.setLaunchpadOutput ("Launchpad S:in");
    ASSERT_NE (devices.getLaunchpadOutput(), nullptr);

    server->stop();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return ! devices.isRunning(); }, 10000));
    EXPECT_TRUE (devices.getOutputDevices().isEmpty());
    EXPECT_ANY_THROW (devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));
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
              output->sendMessageNow (juce::MidiMessage (0xB0, 0, 0));
          } },
        { "the chosen Launchpad replaced by another port",
          [&] (auto& devices)
          {
              devices->setLaunchpadOutput ("Launchpad S:in");
              ASSERT_NE (devices->getLaunchpadOutput(), nullptr);
              devices->getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0));
              devices->setLaunchpadOutput ("Other:in");
          } },
        { "the client closed at quit",
          [&] (auto& devices)
          {
              devices->setLaunchpadOutput ("Launchpad S:in");
              ASSERT_NE (devices->getLaunchpadOutput(), nullptr);
              devices->getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0));
              devices.reset();
          } },
    };

    for (const auto& c : cases)
    {
        for (int run = 0; run < 3; ++run)
        {
            auto devices = std::make_unique<JackMidiDevices> ("Glimmerbar MIDI");
            ASSERT_TRUE (devices->isRunning());
            log.update();
            const auto before = log.received.size();
            c.sendAndLetGo (devices);
            devices.reset();

            // Nothing more is sent: whatever is to arrive has by two periods later.
            juce::Thread::sleep (2 * 86 * waitScale);
            log.update();
            EXPECT_EQ (log.received.size(), before + 1) << c.what << ", run " << run;

            if (log.received.size() > before)
            {
                EXPECT_EQ (log.received.back().bytes, reset) << c.what;
            }
        }
    }
}

TEST_F (JackMidiDevicesWithServer, ServerRestartBringsPortsBackAndTakesTheLaunchpadOverAgain)
{
    auto launchpad = std::make_unique<JackStandIn> (JackStandIn::Options{ "Launchpad S", "in", "", 0 });
    auto daw = std::make_unique<JackStandIn> (JackStandIn::Options{ "DAW", "", "mcu", 0 });
    JackMidiDevices devices ("Glimmerbar MIDI");
    Listener listener;
    listener.devices = &devices;
    devices.addChangeListener (&listener);
    ListChanges listChanges, serverChanges;
    devices.addDeviceListListener (&listChanges);
    devices.addServerListener (&serverChanges);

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
    EXPECT_ANY_THROW (devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));

    // Back under the same name, with the devices around it: everything chosen works again.
    ASSERT_TRUE (server->restart());
    launchpad = std::make_unique<JackStandIn> (JackStandIn::Options{ "Launchpad S", "in", "", 0 });
    daw = std::make_unique<JackStandIn> (JackStandIn::Options{ "DAW", "", "mcu", 0 });
    listener.seen.clear();
    listChanges.count = 0;
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.seen.size() >= 2; },
                                        3 * JackMidiDevices::serverRetryMilliseconds));
    EXPECT_TRUE (devices.isRunning());
    EXPECT_EQ (serverChanges.count, 2);
    EXPECT_GT (listChanges.count, 0);
    EXPECT_EQ (listener.seen, juce::StringArray ({ "", "Launchpad S:in" }));

    devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0));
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
    devices.removeServerListener (&serverChanges);
}
