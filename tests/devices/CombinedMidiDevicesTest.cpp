/*
 * Exercises CombinedMidiDevices, which puts a system-side MidiDevices (simulated here) and a
 * JackMidiDevices behind one interface. The chosen output sits on one side at a time, lists give
 * the system's devices before the JACK ports, both sides' notifications are forwarded, and only a
 * chosen JACK port is written to the PropertiesFile under jackLaunchpadPortKey and restored at
 * construction. chooseLaunchpadOutputByName either chooses an output that is there or waits for it
 * to appear. SettingsFile gives each test its own settings file, ChoiceLog records the chosen
 * identifier at each change notification, and useAbsentServer points libjack at a server that does
 * not exist.
 */
#include "devices/CombinedMidiDevices.h"
#include "testing/MessageDispatch.h"
#include "testing/SimulatedMidiDevices.h"
#include "testing/JackStandIn.h"
#include "testing/JackTestServer.h"

#include <gtest/gtest.h>

using namespace glim::testing_support;

using glim::CombinedMidiDevices;
using glim::JackClient;
using glim::JackMidiDevices;
using glim::JackStandIn;
using glim::JackTestServer;
using glim::SimulatedMidiDevices;

namespace
{

/** A settings file of its own in a temporary folder. */
struct SettingsFile
{
    // createTempFile only picks an unused path; the directory is made here so the settings file
    // has a folder to live in.
    SettingsFile() { folder.createDirectory(); }
    ~SettingsFile()
    {
        // A PropertiesFile writes unsaved values when it is destroyed, so it goes first, while its
        // folder still exists.
        file.reset();
        folder.deleteRecursively();
    }

    juce::PropertiesFile& reopen()
    {
        // The old object is destroyed, and so writes its values, before the new one reads the
        // file; this lets a test check what actually reached disk, as the saved-choice test does
        // after its devices are gone.
        file.reset();
        file = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("test.settings"),
                                                       juce::PropertiesFile::Options());
        return *file;
    }

    juce::File folder = juce::File::createTempFile ("combined-midi");
    std::unique_ptr<juce::PropertiesFile> file;
};

struct ChoiceLog : public juce::ChangeListener
{
    explicit ChoiceLog (glim::MidiDevices& devicesToWatch)
        : devices (devicesToWatch)
    {
        devices.addChangeListener (this);
    }

    ~ChoiceLog() override { devices.removeChangeListener (this); }

    // Records the identifier chosen at the moment each notification is handled, so a test can tell
    // which choice a notification announced; the tests pump the message loop before looking, since
    // notifications can arrive later.
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        seen.add (devices.getLaunchpadOutputIdentifier());
    }

    glim::MidiDevices& devices;
    juce::StringArray seen;
};

// Keeps the order of the list, so comparisons also check that the system's devices come before the
// JACK ports.
juce::StringArray names (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray result;

    for (const auto& device : devices)
        result.add (device.name);

    return result;
}

void useAbsentServer()
{
    // The process ID makes the server name unique, so no running server answers to it; the JACK
    // side then lists no ports, yet the tests below still expect it to hold a chosen port name.
    setenv ("JACK_DEFAULT_SERVER", ("glimmerbar-absent-" + juce::String (getpid())).toRawUTF8(), 1);
}
} // namespace

TEST (CombinedMidiDevices, LaunchpadIsEitherASystemDeviceOrAJackPortAndOnlyAJackPortIsKeptInTheSettings)
{
    useAbsentServer();
    SettingsFile settings;
    auto& file = settings.reopen();
    SimulatedMidiDevices system;
    system.addOutput ("lp", "Launchpad S");
    JackClient client ("Glimmerbar");
    JackMidiDevices jack (client);
    CombinedMidiDevices devices (system, jack, &file);

    struct Step
    {
        juce::String chosen, systemChoice, jackChoice, savedKey;
    };

    // Each row chooses, then expects the choice on one side only. Choosing "Launchpad S:in" after
    // "lp" empties the system choice and saves the port; going back to "lp" empties the JACK
    // choice and removes the key; an empty choice clears both sides and saves nothing.
    const Step steps[] = {
        { "lp", "lp", "", "" },
        { "Launchpad S:in", "", "Launchpad S:in", "Launchpad S:in" },
        { "Launchpad Mini:in", "", "Launchpad Mini:in", "Launchpad Mini:in" },
        { "lp", "lp", "", "" },
        { "", "", "", "" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.chosen);
        devices.setLaunchpadOutput (step.chosen);
        EXPECT_EQ (system.getLaunchpadOutputIdentifier(), step.systemChoice);
        EXPECT_EQ (jack.getLaunchpadOutputIdentifier(), step.jackChoice);
        EXPECT_EQ (devices.getLaunchpadOutputIdentifier(), step.chosen);
        EXPECT_EQ (file.getValue (CombinedMidiDevices::jackLaunchpadPortKey), step.savedKey);
        // The key must be removed, not just set empty, whenever no JACK port is chosen.
        EXPECT_EQ (file.containsKey (CombinedMidiDevices::jackLaunchpadPortKey), step.savedKey.isNotEmpty());
    }

    // The system side's own handle is the Launchpad output while it is chosen.
    devices.setLaunchpadOutput ("lp");
    // The combined object hands out the same pointer the system side holds for its chosen output.
    EXPECT_EQ (devices.getLaunchpadOutput(), system.getLaunchpadOutput());
    ASSERT_NE (devices.getLaunchpadOutput(), nullptr);
}

TEST (CombinedMidiDevices, ForwardsEachSidesNotifications)
{
    useAbsentServer();
    SimulatedMidiDevices system;
    system.addOutput ("lp", "Launchpad S");
    JackClient client ("Glimmerbar");
    JackMidiDevices jack (client);
    // No settings file: nothing is saved, and choosing still works.
    CombinedMidiDevices devices (system, jack, nullptr);
    ChoiceLog log (devices);

    devices.setLaunchpadOutput ("lp");
    // Notifications come through the message loop, so the loop is pumped until the expected
    // identifier has been recorded.
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return log.seen.contains ("lp"); }));

    devices.setLaunchpadOutput ("Launchpad S:in");
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return log.seen.contains ("Launchpad S:in"); }));

    // A notification from the system side does not change what is chosen: the identifier recorded
    // last is still the JACK port.
    system.sendChangeNotification();
    EXPECT_EQ (log.seen[log.seen.size() - 1], "Launchpad S:in");
}

TEST (CombinedMidiDevices, ForwardsEachSidesDeviceListChanges)
{
    // A real server is needed here, since the JACK side's list changes only when ports come and go
    // on a server.
    JackTestServer server;

    if (! server.isRunning())
        GTEST_SKIP() << "jackd could not be started";

    SimulatedMidiDevices system;
    JackClient client ("Glimmerbar");
    JackMidiDevices jack (client);
    CombinedMidiDevices devices (system, jack, nullptr);

    struct Counter : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } lists;

    devices.addDeviceListListener (&lists);

    system.addOutput ("lp", "Launchpad Mini");
    // A change to the system side's list reaches the listener at once, without pumping messages.
    EXPECT_EQ (lists.count, 1);

    {
        JackStandIn launchpad ({ "Launchpad S", "in", "", 0 });
        EXPECT_TRUE (dispatchMessagesUntil ([&] { return lists.count > 1; }));
        EXPECT_EQ (names (devices.getOutputDevices()),
                   juce::StringArray ({ "Launchpad Mini", "Launchpad S:in" }));
        lists.count = 0;
    }

    EXPECT_TRUE (dispatchMessagesUntil ([&] { return lists.count > 0; }));
    EXPECT_EQ (names (devices.getOutputDevices()), juce::StringArray ("Launchpad Mini"));
    devices.removeDeviceListListener (&lists);
}

TEST (CombinedMidiDevices, SavedJackChoiceComesBackAtConstructionWithANotification)
{
    JackTestServer server;

    if (! server.isRunning())
        GTEST_SKIP() << "jackd could not be started";

    JackStandIn launchpad ({ "Launchpad S", "in", "out", 0 });
    SettingsFile settings;
    SimulatedMidiDevices system;
    system.addOutput ("lp", "Launchpad Mini");
    system.addInput ("daw", "loopMIDI Port");

    {
        JackClient client ("Glimmerbar");
        JackMidiDevices jack (client);
        // This block's combined devices, JACK side and client are all destroyed at its end; the
        // choice made in it can survive only through the settings file.
        CombinedMidiDevices devices (system, jack, &settings.reopen());

        // The system's devices first, then the JACK ports; inputs likewise.
        EXPECT_EQ (names (devices.getOutputDevices()),
                   juce::StringArray ({ "Launchpad Mini", "Launchpad S:in" }));
        EXPECT_EQ (names (devices.getInputDevices()),
                   juce::StringArray ({ "loopMIDI Port", "Launchpad S:out" }));

        devices.setLaunchpadOutput ("Launchpad S:in");
    }

    // Reopening reads the file from disk, so this checks what was written, not what a live object
    // held.
    auto& file = settings.reopen();
    EXPECT_EQ (file.getValue (CombinedMidiDevices::jackLaunchpadPortKey), "Launchpad S:in");

    JackClient client ("Glimmerbar");

    JackMidiDevices jack (client);
    CombinedMidiDevices devices (system, jack, &file);
    // The log is added only after construction and still sees the restored choice, so that
    // notification is delivered later through the message loop.
    ChoiceLog log (devices);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return log.seen.size() > 0; }));
    EXPECT_EQ (log.seen, juce::StringArray ("Launchpad S:in"));
    // Restoring a JACK port leaves the system side without a choice.
    EXPECT_EQ (system.getLaunchpadOutputIdentifier(), "");

    ASSERT_NE (devices.getLaunchpadOutput(), nullptr);
    EXPECT_TRUE (devices.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));
    std::vector<JackStandIn::Received> received;
    // takeReceived hands over what arrived since its last call, so messages are gathered across
    // calls until at least one is there.
    ASSERT_TRUE (dispatchMessagesUntil (
        [&]
        {
            for (auto& message : launchpad.takeReceived())
                received.push_back (message);
            return ! received.empty();
        }));
    EXPECT_EQ (received[0].bytes, (std::vector<uint8_t>{ 0xB0, 0x00, 0x00 }));
}

TEST (CombinedMidiDevices, LaunchpadNamedBeforeItAppearsIsChosenWhenItAppearsOnEitherSide)
{
    using Awaited = CombinedMidiDevices::AwaitedLaunchpad;
    useAbsentServer();

    // named is passed to chooseLaunchpadOutputByName and awaited is what it must return;
    // jackChoiceMeanwhile is the identifier chosen until the named output shows up, and the last
    // two describe the system output that then appears.
    struct Case
    {
        juce::String named;
        Awaited awaited;
        juce::String jackChoiceMeanwhile, appearingIdentifier, appearingName;
    };

    // A system output matches by name or identifier; a name shaped like a JACK port also waits on
    // the JACK side, until a system output of that name comes first.
    const Case cases[] = {
        { "Launchpad S", Awaited::systemOutput, "", "usb-7", "Launchpad S" },
        { "usb-7", Awaited::systemOutput, "", "usb-7", "Launchpad S" },
        { "Launchpad S:in", Awaited::systemOutputOrJackPort, "Launchpad S:in", "usb-7", "Launchpad S:in" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.named);
        SettingsFile settings;
        auto& file = settings.reopen();
        SimulatedMidiDevices system;
        system.addOutput ("lp", "Launchpad Mini");
        JackClient client ("Glimmerbar");
        JackMidiDevices jack (client);
        CombinedMidiDevices devices (system, jack, &file);
        // A previous choice, so the test can see that naming an output that is not there clears
        // it.
        devices.setLaunchpadOutput ("lp");
        ChoiceLog log (devices);

        EXPECT_EQ (devices.chooseLaunchpadOutputByName (c.named), c.awaited);
        // "Launchpad S:in" is shaped like a JACK port and is chosen on the JACK side at once; for
        // the other names nothing is chosen while waiting.
        EXPECT_EQ (devices.getLaunchpadOutputIdentifier(), c.jackChoiceMeanwhile);

        // Another device coming is not the one named.
        system.addOutput ("usb-3", "Launchpad Mini MK3");
        EXPECT_EQ (devices.getLaunchpadOutputIdentifier(), c.jackChoiceMeanwhile);

        // Cleared so the check below sees only the notification from this appearance.
        log.seen.clear();
        // The system output appearing is chosen at once and takes over from any JACK choice: the
        // JACK side is emptied and the saved key removed.
        system.addOutput (c.appearingIdentifier, c.appearingName);
        EXPECT_EQ (devices.getLaunchpadOutputIdentifier(), c.appearingIdentifier);
        EXPECT_EQ (system.getLaunchpadOutputIdentifier(), c.appearingIdentifier);
        EXPECT_EQ (jack.getLaunchpadOutputIdentifier(), "");
        EXPECT_FALSE (file.containsKey (CombinedMidiDevices::jackLaunchpadPortKey));
        EXPECT_TRUE (log.seen.contains (c.appearingIdentifier));

        // Chosen once: it unplugged and another of that name coming later is not chosen again.
        devices.setLaunchpadOutput ("lp");
        system.unplug (c.appearingIdentifier);
        system.addOutput ("usb-9", c.appearingName);
        EXPECT_EQ (devices.getLaunchpadOutputIdentifier(), "lp");
    }
}

TEST (CombinedMidiDevices, NamedLaunchpadThatIsThereIsChosenAtOnceAndAnotherChoiceEndsTheWait)
{
    using Awaited = CombinedMidiDevices::AwaitedLaunchpad;
    useAbsentServer();
    SimulatedMidiDevices system;
    system.addOutput ("lp", "Launchpad S");
    JackClient client ("Glimmerbar");
    JackMidiDevices jack (client);
    CombinedMidiDevices devices (system, jack, nullptr);

    // An output of that name is already there, so it is chosen at once and nothing is awaited.
    EXPECT_EQ (devices.chooseLaunchpadOutputByName ("Launchpad S"), Awaited::none);
    EXPECT_EQ (devices.getLaunchpadOutputIdentifier(), "lp");

    EXPECT_EQ (devices.chooseLaunchpadOutputByName ("Launchpad X"), Awaited::systemOutput);
    // Naming an absent output clears the current choice while it is awaited.
    EXPECT_EQ (devices.getLaunchpadOutputIdentifier(), "");
    // Choosing directly ends the wait, so the output named earlier is not taken when it appears.
    devices.setLaunchpadOutput ("lp");
    system.addOutput ("usb-2", "Launchpad X");
    EXPECT_EQ (devices.getLaunchpadOutputIdentifier(), "lp");
}
