#include "app/AudioDeviceKeeper.h"
#include "devices/JackMidiDevices.h"
#include "testing/JackTestServer.h"
#include "testing/LogCapture.h"
#include "testing/MessageDispatch.h"

#include <gtest/gtest.h>

using glim::AudioDeviceKeeper;
using glim::JackMidiDevices;
using glim::JackTestServer;

namespace
{
std::unique_ptr<juce::XmlElement> jackSetup (const juce::String& input, const juce::String& output)
{
    auto setup = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    setup->setAttribute ("deviceType", "JACK");
    setup->setAttribute ("audioOutputDeviceName", output);
    setup->setAttribute ("audioInputDeviceName", input);
    return setup;
}

bool hasLine (const juce::StringArray& lines, const juce::String& start)
{
    for (const auto& line : lines)
        if (line.startsWith (start))
            return true;

    return false;
}

/** JUCE's device manager with only its JACK type, started the way the app starts it. */
struct JackAudio
{
    explicit JackAudio (const juce::XmlElement& saved)
    {
        manager.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (
            juce::AudioIODeviceType::createAudioIODeviceType_JACK()));
        manager.initialise (2, 2, &saved, true);
    }

    ~JackAudio() { manager.closeAudioDevice(); }

    juce::AudioDeviceManager manager;
};
} // namespace

TEST (AudioDeviceKeeper, DescribesASetupByTypeAndDevice)
{
    const std::vector<std::tuple<const char*, const char*, const char*, const char*>> cases{
        { "JACK", "system", "system", "JACK \"system\"" },
        { "JACK", "in", "out", "JACK \"in\" / \"out\"" },
        { "ALSA", "", "default", "ALSA \"default\"" },
        { "ALSA", "hw:1", "", "ALSA \"hw:1\"" },
        { "JACK", "", "", "" },
    };

    for (const auto& [type, input, output, expected] : cases)
        EXPECT_EQ (AudioDeviceKeeper::describe (type, input, output), expected) << input << " / " << output;

    juce::XmlElement both ("DEVICESETUP");
    both.setAttribute ("deviceType", "CoreAudio");
    both.setAttribute ("audioDeviceName", "Built-in");
    EXPECT_EQ (AudioDeviceKeeper::describeSaved (both), "CoreAudio \"Built-in\"");
}

/** A JACK test server, the JACK MIDI devices and the log, for the keeper's tests. */
class AudioDeviceKeeperOnJack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! server.isRunning())
            GTEST_SKIP() << "jackd could not be started";

        jack = std::make_unique<JackMidiDevices> ("Glimmerbar MIDI");
    }

    JackTestServer server;
    LogCapture log;
    std::unique_ptr<JackMidiDevices> jack;
};

TEST_F (AudioDeviceKeeperOnJack, AMissingSavedDeviceIsNamedWithWhatOpenedInsteadAndStaysChosen)
{
    JackAudio audio (*jackSetup ("Gone Interface", "Gone Interface"));
    AudioDeviceKeeper keeper (audio.manager, *jack, 2, 2);

    EXPECT_FALSE (keeper.checkOpenedDevice());
    EXPECT_TRUE (log.take().contains (
        "WARNING: saved audio device JACK \"Gone Interface\" is missing; opened JACK \"system\" instead "
        "(the saved choice is kept)"));

    // What the app saves at quit is still the choice, not the stand-in.
    const auto state = audio.manager.createStateXml();
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("audioInputDeviceName"), "Gone Interface");

    JackAudio presentAudio (*jackSetup ("system", "system"));
    AudioDeviceKeeper presentKeeper (presentAudio.manager, *jack, 2, 2);
    EXPECT_TRUE (presentKeeper.checkOpenedDevice());
    EXPECT_TRUE (log.take().isEmpty());
}

TEST_F (AudioDeviceKeeperOnJack, TheSavedJackDeviceOpensAgainWhenTheServerIsBack)
{
    JackAudio audio (*jackSetup ("system", "system"));
    AudioDeviceKeeper keeper (audio.manager, *jack, 2, 2);
    ASSERT_TRUE (keeper.checkOpenedDevice());

    server.stop();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return ! jack->isRunning(); }, 5000));
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return hasLine (log.take(), "Audio device stopped"); }));
    EXPECT_FALSE (audio.manager.getCurrentAudioDevice() != nullptr
                  && audio.manager.getCurrentAudioDevice()->isOpen());

    ASSERT_TRUE (server.restart());
    juce::StringArray lines;
    ASSERT_TRUE (dispatchMessagesUntil (
        [&]
        {
            lines.addArray (log.take());
            return hasLine (lines, "Audio device reopened");
        },
        3 * JackMidiDevices::serverRetryMilliseconds));
    EXPECT_TRUE (lines.contains ("Audio device reopened: JACK \"system\"")) << lines.joinIntoString ("\n");
    ASSERT_NE (audio.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (audio.manager.getCurrentAudioDevice()->isOpen());
}
