#include "engine/ProfiledMidiDevices.h"
#include "testing/LogCapture.h"
#include "testing/SimulatedMidiDevices.h"

#include <gtest/gtest.h>

#include <deque>

using namespace glim::testing_support;

using glim::MidiBytes;

namespace
{
juce::MidiMessage message (const MidiBytes& bytes)
{
    return juce::MidiMessage (bytes.data(), (int) bytes.size());
}

MidiBytes bytesOf (const juce::MidiMessage& m)
{
    return MidiBytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
}

const MidiBytes reset{ 0xB0, 0x00, 0x00 };
const MidiBytes greenTopLeftPad{ 0x90, 0x00, 0x3C };

struct ProfiledDevicesFixture : public ::testing::Test
{
    LogCapture log;
    glim::SimulatedMidiDevices devices;
    glim::ProfiledMidiDevices profiled{ devices };
    size_t seen = 0;

    void choose (const juce::String& id, const juce::String& name)
    {
        if (! devices.isOutput (id))
            devices.addOutput (id, name);

        devices.setLaunchpadOutput (id);
    }

    /** Sends through the profiled output; returns whether the send went out. */
    bool send (const MidiBytes& bytes)
    {
        auto* output = profiled.getLaunchpadOutput();
        EXPECT_NE (output, nullptr);
        return output != nullptr && output->sendMessageNow (message (bytes));
    }

    /** What the output received since the last call. */
    std::vector<MidiBytes> receivedSinceLastCall (const juce::String& id)
    {
        const auto all = devices.getReceived (id);
        std::vector<MidiBytes> result;

        for (size_t i = seen; i < all.size(); ++i)
            result.push_back (bytesOf (all[i]));

        seen = all.size();
        return result;
    }

    static const glim::LaunchpadProfile& profile (const std::string& outputName)
    {
        return glim::profileForOutputName (outputName);
    }
};
} // namespace

TEST_F (ProfiledDevicesFixture, ClassicDeviceGetsTheEngineOwnOutputAndBytes)
{
    choose ("lp", "Launchpad S");

    EXPECT_EQ (profiled.getLaunchpadOutput(), devices.getLaunchpadOutput());
    EXPECT_TRUE (profiled.getProfile().isClassic());

    EXPECT_TRUE (send (reset));
    EXPECT_TRUE (send (greenTopLeftPad));
    EXPECT_TRUE (send (reset));
    EXPECT_EQ (receivedSinceLastCall ("lp"), (std::vector<MidiBytes>{ reset, greenTopLeftPad, reset }));
}

TEST_F (ProfiledDevicesFixture, FirstResetEntersEveryLaterResetDarkensAndHandsBack)
{
    const char* names[] = { "LPMiniMK3 MIDI Out", "Launchpad X LPX MIDI Out", "LPProMK3 MIDI",
                            "Launchpad MK2", "Launchpad Pro MIDI 2" };
    int n = 0;

    for (const auto* name : names)
    {
        SCOPED_TRACE (name);
        const auto id = "lp" + juce::String (++n);
        const auto& model = profile (name);
        choose (id, name);
        seen = 0;

        EXPECT_NE (profiled.getLaunchpadOutput(), devices.getLaunchpadOutput());
        EXPECT_EQ (profiled.getProfile().name, model.name);

        EXPECT_TRUE (send (reset));
        EXPECT_EQ (receivedSinceLastCall (id), std::vector<MidiBytes>{ model.enter });

        EXPECT_TRUE (send (greenTopLeftPad));
        EXPECT_EQ (receivedSinceLastCall (id).size(), 1u);

        // The editor closing, then the shut-down: both darken everything and hand the device back.
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE (send (reset));

        const auto once = glim::darkeningSequence (model);
        auto twice = once;
        twice.insert (twice.end(), once.begin(), once.end());
        EXPECT_TRUE (receivedSinceLastCall (id) == twice);
    }
}

TEST_F (ProfiledDevicesFixture, TakeoverResetThatFailedLeavesTheNextResetAnEnter)
{
    choose ("lp", "LPMiniMK3 MIDI Out");
    devices.failSend ("lp");

    EXPECT_FALSE (send (reset));
    EXPECT_TRUE (send (reset));
    EXPECT_EQ (receivedSinceLastCall ("lp"), std::vector<MidiBytes>{ profile ("LPMiniMK3").enter });
}

TEST_F (ProfiledDevicesFixture, EachNewChoiceStartsWithAFreshTakeover)
{
    choose ("a", "LPMiniMK3 MIDI Out");
    EXPECT_TRUE (send (reset));
    choose ("b", "Launchpad MK2");
    EXPECT_TRUE (send (reset));
    choose ("a", "LPMiniMK3 MIDI Out");
    EXPECT_TRUE (send (reset));

    EXPECT_EQ (devices.getReceived ("a").size(), 2u);
    EXPECT_EQ (bytesOf (devices.getReceived ("a").back()), profile ("LPMiniMK3").enter);
    EXPECT_EQ (bytesOf (devices.getReceived ("b").back()), profile ("Launchpad MK2").enter);

    choose ("a", "LPMiniMK3 MIDI Out"); // the same choice again: still taken over
    EXPECT_TRUE (send (reset));
    EXPECT_EQ (bytesOf (devices.getReceived ("a").back()), profile ("LPMiniMK3").leave);

    devices.setLaunchpadOutput ({});
    EXPECT_EQ (profiled.getLaunchpadOutput(), nullptr);
    EXPECT_TRUE (profiled.getProfile().isClassic());
}

TEST_F (ProfiledDevicesFixture, DawPortDrivesNothingAndIsNamedOnceWithThePortToChoose)
{
    choose ("daw", "LPMiniMK3 DAW Out");

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (profiled.getLaunchpadOutput(), nullptr);

    const auto lines = log.take();
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].startsWith ("WARNING: \"LPMiniMK3 DAW Out\""));
    EXPECT_TRUE (lines[0].contains ("choose \"LPMiniMK3 MIDI Out\""));
    EXPECT_TRUE (devices.getReceived ("daw").empty());

    // The identifier still tells the engine which output is chosen.
    EXPECT_EQ (profiled.getLaunchpadOutputIdentifier(), "daw");

    choose ("midi", "LPMiniMK3 MIDI Out");
    EXPECT_NE (profiled.getLaunchpadOutput(), nullptr);
    choose ("daw", "LPMiniMK3 DAW Out");
    EXPECT_EQ (profiled.getLaunchpadOutput(), nullptr);
    EXPECT_EQ (log.take().size(), 1);
}

namespace
{
/** One Launchpad output whose handle is replaced when it is reopened: by a new object at a new
    address, the old one staying alive (so that its address cannot be reused), or by the same object
    emptied, as when an allocation takes the freed place. */
class ReopeningDevices : public glim::MidiDevices
{
public:
    struct Handle : public Output
    {
        bool sendMessageNow (const juce::MidiMessage& m) override
        {
            received.push_back (bytesOf (m));
            return true;
        }
        std::vector<MidiBytes> received;
    };

    explicit ReopeningDevices (bool reuseAddress)
        : reusesAddress (reuseAddress)
    {
        replaceHandle();
    }

    /** What reopening does; also what a device layer may do on its own. */
    void replaceHandle()
    {
        if (reusesAddress && current != nullptr)
        {
            current->received.clear();
            return;
        }

        current = &handles.emplace_back();
    }

    juce::Array<juce::MidiDeviceInfo> getOutputDevices() override
    {
        return { juce::MidiDeviceInfo ("LPMiniMK3 MIDI Out", "lp") };
    }
    juce::Array<juce::MidiDeviceInfo> getInputDevices() override { return {}; }
    juce::String getLaunchpadOutputIdentifier() override { return "lp"; }
    Output* getLaunchpadOutput() override { return current; }
    void setLaunchpadOutput (const juce::String&) override {}
    void reopenLaunchpadOutput() override { replaceHandle(); }
    void addChangeListener (juce::ChangeListener*) override {}
    void removeChangeListener (juce::ChangeListener*) override {}
    void addDeviceListListener (juce::ChangeListener*) override {}
    void removeDeviceListListener (juce::ChangeListener*) override {}
    std::unique_ptr<Input> openInput (const juce::String&, juce::MidiInputCallback&) override
    {
        return nullptr;
    }
    std::unique_ptr<Output> openOutput (const juce::String&) override { return nullptr; }

    const bool reusesAddress;
    std::deque<Handle> handles;
    Handle* current = nullptr;
};
} // namespace

TEST (ProfiledMidiDevicesReopen, ReopenedRgbOutputIsEnteredAgainWhateverAddressItsHandleGets)
{
    struct Case
    {
        const char* name;
        bool reuseAddress, reopenedThroughTheProfile;
    };

    const auto& model = glim::profileForOutputName ("LPMiniMK3 MIDI Out");

    for (const auto& c : { Case{ "reopened, a new handle", false, true },
                           Case{ "reopened, the old handle's address", true, true },
                           Case{ "a new handle from the device layer itself", false, false } })
    {
        SCOPED_TRACE (c.name);
        ReopeningDevices devices (c.reuseAddress);
        glim::ProfiledMidiDevices profiled (devices);
        auto* first = devices.current;

        ASSERT_NE (profiled.getLaunchpadOutput(), nullptr);
        EXPECT_TRUE (profiled.getLaunchpadOutput()->sendMessageNow (message (reset))); // the takeover
        ASSERT_EQ (first->received, std::vector<MidiBytes>{ model.enter });

        if (c.reopenedThroughTheProfile)
            profiled.reopenLaunchpadOutput();
        else
            devices.replaceHandle();

        auto* output = profiled.getLaunchpadOutput();
        ASSERT_NE (output, nullptr);
        EXPECT_TRUE (output->sendMessageNow (message (reset))); // the takeover of the reopened device
        EXPECT_TRUE (output->sendMessageNow (message (greenTopLeftPad)));

        auto* second = devices.current;
        ASSERT_EQ (second->received.size(), 2u);
        EXPECT_EQ (second->received[0], model.enter) << "the reopened device was not entered";

        if (second != first)
        {
            EXPECT_EQ (first->received.size(), 1u) << "the old handle was sent to";
        }
    }
}
