#include "testing/LaunchpadModel.h"
#include "testing/SimulatedMidiDevices.h"

#include <gtest/gtest.h>

using glim::LaunchpadModel;
using glim::SimulatedMidiDevices;

namespace
{
juce::MidiMessage message (uint8_t b0, uint8_t b1, uint8_t b2)
{
    return juce::MidiMessage (b0, b1, b2);
}

struct Recorder : public juce::MidiInputCallback, public juce::ChangeListener
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
    {
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        received.push_back (m);
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }

    bool onMessageThread = true;
    std::vector<juce::MidiMessage> received;
    int changes = 0;
};
} // namespace

TEST (LaunchpadModel, ShowsPadNoteOnsAndDarkensOnReset)
{
    LaunchpadModel pads;
    EXPECT_TRUE (
        std::all_of (pads.getPads().begin(), pads.getPads().end(), [] (uint8_t c) { return c == 12; }));

    pads.receive (message (0x90, 0x00, 0x3C)); // top-left
    pads.receive (message (0x90, 0x77, 0x0F)); // bottom-right
    pads.receive (message (0x90, 0x08, 0x3C)); // a round button, not a pad
    pads.receive (message (0xB0, 0x00, 0x01)); // layout select changes no pad
    pads.receive (message (0xB0, 0x68, 0x3C)); // top round button

    auto expected = LaunchpadModel().getPads();
    expected[0] = 0x3C;
    expected[63] = 0x0F;
    EXPECT_EQ (pads.getPads(), expected);

    pads.receive (message (0xB0, 0x00, 0x00));
    EXPECT_EQ (pads.getPads(), LaunchpadModel().getPads());
}

TEST (SimulatedMidiDevices, OutputFailsItsNthNextSendWithoutReceivingIt)
{
    SimulatedMidiDevices devices;
    devices.addOutput ("lp", "Launchpad");
    auto output = devices.openOutput ("lp");
    devices.failSend ("lp", 3);

    int failures = 0;
    for (uint8_t note = 0; note < 5; ++note)
    {
        if (! output->sendMessageNow (message (0x90, note, 0x3C)))
        {
            EXPECT_EQ (note, 2) << "only the third send fails";
            ++failures;
        }
    }

    EXPECT_EQ (failures, 1);
    std::vector<int> notes;
    for (const auto& m : devices.getReceived ("lp"))
        notes.push_back (m.getNoteNumber());
    EXPECT_EQ (notes, std::vector<int> ({ 0, 1, 3, 4 }));
}

TEST (SimulatedMidiDevices, UnpluggedDeviceLeavesTheListsAndItsOpenHandleFails)
{
    SimulatedMidiDevices devices;
    devices.addOutput ("a", "Launchpad");
    devices.addOutput ("b", "Other");
    devices.setLaunchpadOutput ("a");
    auto* launchpad = devices.getLaunchpadOutput();
    ASSERT_NE (launchpad, nullptr);

    devices.unplug ("a");
    EXPECT_EQ (devices.getOutputDevices().size(), 1);
    EXPECT_EQ (devices.getOutputDevices()[0].identifier, "b");
    EXPECT_TRUE (devices.openOutput ("a") == nullptr);
    EXPECT_FALSE (launchpad->sendMessageNow (message (0xB0, 0, 0)));
    EXPECT_EQ (devices.getLaunchpadOutputIdentifier(), "a") << "the choice stays, like a device manager's";

    // Plugged in again it is a new device; the old handle stays dead.
    devices.addOutput ("a", "Launchpad");
    EXPECT_FALSE (launchpad->sendMessageNow (message (0xB0, 0, 0)));
    EXPECT_TRUE (devices.openOutput ("a") != nullptr);
}

TEST (SimulatedMidiDevices, ChoosingTheLaunchpadNotifiesAtOnce)
{
    SimulatedMidiDevices devices;
    Recorder listener;
    devices.addChangeListener (&listener);
    devices.addOutput ("lp", "Launchpad");

    devices.setLaunchpadOutput ("lp");
    EXPECT_EQ (listener.changes, 1);
    EXPECT_EQ (devices.getLaunchpadOutputIdentifier(), "lp");

    devices.setLaunchpadOutput ("missing");
    EXPECT_EQ (listener.changes, 2);
    EXPECT_EQ (devices.getLaunchpadOutputIdentifier(), "") << "a device that cannot be opened leaves none";
    EXPECT_EQ (devices.getLaunchpadOutput(), nullptr);

    devices.removeChangeListener (&listener);
}

TEST (SimulatedMidiDevices, InputDeliversOnAnotherThreadOnlyWhileStarted)
{
    SimulatedMidiDevices devices;
    devices.addInput ("in", "loopMIDI Port");
    Recorder callback;
    auto input = devices.openInput ("in", callback);
    ASSERT_TRUE (input != nullptr);

    devices.deliver ("in", message (0x90, 1, 1));
    EXPECT_TRUE (callback.received.empty()) << "not started yet";

    input->start();
    devices.deliver ("in", message (0x90, 2, 2));
    ASSERT_EQ (callback.received.size(), 1u);
    EXPECT_EQ (callback.received[0].getNoteNumber(), 2);
    EXPECT_FALSE (callback.onMessageThread);

    input->stop();
    devices.deliver ("in", message (0x90, 3, 3));
    EXPECT_EQ (callback.received.size(), 1u);
}
