#include "app/AudioDeviceKeeper.h"
#include "devices/JackAudioDevice.h"
#include "devices/JackAudioDeviceType.h"
#include "testing/JackStandIn.h"
#include "testing/JackTestServer.h"
#include "testing/LogCapture.h"
#include "testing/MessageDispatch.h"

#include <gtest/gtest.h>

using namespace glim::testing_support;

using glim::AudioDeviceKeeper;
using glim::JackAudioDevice;
using glim::JackAudioDeviceType;
using glim::JackClient;
using glim::JackStandIn;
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

/** A device manager with only the app's JACK type, started the way the app starts it. */
struct JackAudio
{
    JackAudio (JackClient& client, const juce::XmlElement& saved)
    {
        manager.addAudioDeviceType (std::make_unique<JackAudioDeviceType> (client));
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

/** A JACK test server, the app's JACK client and the log, for the keeper's tests. */
class AudioDeviceKeeperOnJack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! server.isRunning())
            GTEST_SKIP() << "jackd could not be started";

        jack = std::make_unique<JackClient> ("Glimmerbar");
    }

    JackTestServer server;
    LogCapture log;
    std::unique_ptr<JackClient> jack;
};

TEST_F (AudioDeviceKeeperOnJack, AMissingSavedDeviceIsNamedWithWhatOpenedInsteadAndStaysChosen)
{
    JackAudio audio (*jack, *jackSetup ("Gone Interface", "Gone Interface"));
    AudioDeviceKeeper keeper (audio.manager, *jack, 2, 2);

    EXPECT_FALSE (keeper.checkOpenedDevice());
    EXPECT_TRUE (log.take().contains (
        "WARNING: saved audio device JACK \"Gone Interface\" is missing; opened JACK \"system\" instead "
        "(the saved choice is kept)"));

    // What the app saves at quit is still the choice, not the stand-in.
    const auto state = audio.manager.createStateXml();
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("audioInputDeviceName"), "Gone Interface");

    JackAudio presentAudio (*jack, *jackSetup ("system", "system"));
    AudioDeviceKeeper presentKeeper (presentAudio.manager, *jack, 2, 2);
    EXPECT_TRUE (presentKeeper.checkOpenedDevice());
    EXPECT_TRUE (log.take().isEmpty());
}

namespace
{
/** The log's lines until the keeper says the device is back (or the server's look and the
    keeper's retries have had their time). */
juce::StringArray linesUntilReopened (LogCapture& log)
{
    juce::StringArray lines;
    dispatchMessagesUntil (
        [&]
        {
            lines.addArray (log.take());
            return hasLine (lines, "Audio device reopened");
        },
        3 * JackClient::serverRetryMilliseconds + AudioDeviceKeeper::reopenRetryMilliseconds);
    return lines;
}

struct CallCounter : public juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        calls.fetch_add (1);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<int> calls{ 0 };
};
} // namespace

TEST_F (AudioDeviceKeeperOnJack, TheSavedJackDeviceComesBackWithTheServerTwiceInARow)
{
    JackAudio audio (*jack, *jackSetup ("system", "system"));
    AudioDeviceKeeper keeper (audio.manager, *jack, 2, 2);
    ASSERT_TRUE (keeper.checkOpenedDevice());
    CallCounter counter;
    audio.manager.addAudioCallback (&counter);
    auto* device = audio.manager.getCurrentAudioDevice();

    for (int restart = 0; restart < 2; ++restart)
    {
        server.stop();
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return ! jack->isRunning(); }, 5000));
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return hasLine (log.take(), "Audio device stopped"); }));

        ASSERT_TRUE (server.restart());
        const auto lines = linesUntilReopened (log);
        ASSERT_TRUE (hasLine (lines, "Audio device reopened")) << lines.joinIntoString ("\n");
        EXPECT_TRUE (lines.contains ("Audio device reopened: JACK \"system\""))
            << lines.joinIntoString ("\n");
        EXPECT_FALSE (hasLine (lines, "WARNING")) << lines.joinIntoString ("\n");

        // The same device, open all along, is served by the new server's cycles.
        EXPECT_EQ (audio.manager.getCurrentAudioDevice(), device);
        // jackd shows a new connection a cycle or two after it was made.
        EXPECT_TRUE (dispatchMessagesUntil (
            [&] { return dynamic_cast<JackAudioDevice&> (*device).isConnectedToPeers(); }));
        const auto calls = counter.calls.load();
        EXPECT_TRUE (dispatchMessagesUntil ([&] { return counter.calls.load() > calls + 4; }))
            << "restart " << restart;
    }

    audio.manager.removeAudioCallback (&counter);
}

TEST_F (AudioDeviceKeeperOnJack, ASavedJackDeviceOpensWhenItsServerAppearsAfterTheStart)
{
    // The dead client is closed before the test opens clients of its own (libjack's state is
    // shared by the clients of a process).
    server.stop();
    ASSERT_TRUE (dispatchMessagesUntil (
        [&] { return log.take().contains ("JACK: the server went away; looking for it every 2 s"); }, 5000));
    JackAudio audio (*jack, *jackSetup ("system", "system"));
    AudioDeviceKeeper keeper (audio.manager, *jack, 2, 2);
    EXPECT_EQ (audio.manager.getCurrentAudioDevice(), nullptr);

    ASSERT_TRUE (server.restart());
    const auto lines = linesUntilReopened (log);
    ASSERT_TRUE (hasLine (lines, "Audio device reopened")) << lines.joinIntoString ("\n");
    ASSERT_NE (audio.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (audio.manager.getCurrentAudioDevice()->isOpen());
}

// Each return of the server tries the saved device with every attempt again, also after a return
// whose attempts all failed: the saved client may come back seconds after the server.
TEST_F (AudioDeviceKeeperOnJack, EachReturnOfTheServerTriesTheSavedDeviceWithEveryAttemptAgain)
{
    const auto linesUntil = [this] (const juce::String& start, int milliseconds)
    {
        juce::StringArray lines;
        dispatchMessagesUntil (
            [&]
            {
                lines.addArray (log.take());
                return hasLine (lines, start);
            },
            milliseconds);
        return lines;
    };
    const auto attemptsMs = AudioDeviceKeeper::reopenAttempts * AudioDeviceKeeper::reopenRetryMilliseconds;

    server.stop();
    ASSERT_TRUE (hasLine (linesUntil ("JACK: the server went away", 5000), "JACK: the server went away"));
    JackAudio audio (*jack, *jackSetup ("Late Client", "system"));
    AudioDeviceKeeper keeper (audio.manager, *jack, 2, 2);

    // The first return: the saved client never comes, and every attempt fails.
    ASSERT_TRUE (server.restart());
    auto lines =
        linesUntil ("WARNING: saved audio device", 3 * JackClient::serverRetryMilliseconds + attemptsMs);
    ASSERT_TRUE (hasLine (lines, "WARNING: saved audio device")) << lines.joinIntoString ("\n");

    // The second: it comes two attempts in.
    server.stop();
    ASSERT_TRUE (hasLine (linesUntil ("JACK: the server went away", 5000), "JACK: the server went away"));
    ASSERT_TRUE (server.restart());
    ASSERT_TRUE (
        dispatchMessagesUntil ([&] { return jack->isRunning(); }, 3 * JackClient::serverRetryMilliseconds));
    dispatchMessagesUntil ([] { return false; }, 2 * AudioDeviceKeeper::reopenRetryMilliseconds - 500);
    JackStandIn lateClient ({ "Late Client", "", "", 2 });
    lines = linesUntil ("Audio device reopened", attemptsMs);
    EXPECT_TRUE (lines.contains ("Audio device reopened: JACK \"Late Client\" / \"system\""))
        << lines.joinIntoString ("\n");
    EXPECT_FALSE (hasLine (lines, "WARNING")) << lines.joinIntoString ("\n");
}
