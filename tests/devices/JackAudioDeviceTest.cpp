/*
 * Exercises JackAudioDeviceType and JackAudioDevice against a jackd started by JackTestServer,
 * with the fixture skipping its tests when no server could start. Devices are created through the
 * type after a scan, then opened and started with a CountingCallback, whose atomics are written on
 * JACK's process thread and read by the test thread while it pumps the message loop. portsOf and
 * isConnected inspect the graph through a short-lived probe client of their own. The tests cover
 * which clients are listed, the ports shared with the MIDI side, audio reaching the callback, a
 * period change restarting the callback, and riding out a server that stops and comes back.
 */
#include "devices/JackAudioDevice.h"
#include "devices/JackAudioDeviceType.h"
#include "devices/JackMidiDevices.h"
#include "testing/JackStandIn.h"
#include "testing/JackTestServer.h"
#include "testing/LogCapture.h"
#include "testing/MessageDispatch.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>

using namespace glim::testing_support;

using glim::JackAudioDevice;
using glim::JackAudioDeviceType;
using glim::JackClient;
using glim::JackMidiDevices;
using glim::JackStandIn;
using glim::JackTestServer;

namespace
{
/** Counts the callbacks and keeps the loudest input sample of the latest ones. */
struct CountingCallback : public juce::AudioIODeviceCallback
{
    // Runs on JACK's process thread, so results go to atomics the test thread can read at any
    // time.
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int frames,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        // The loudest absolute sample over every input channel of this one block; later blocks
        // overwrite it.
        float peak = 0.0f;

        for (int channel = 0; channel < numInputs; ++channel)
            for (int i = 0; i < frames; ++i)
                peak = std::max (peak, std::abs (inputs[channel][i]));

        // Every output gets a constant 0.25 in place of whatever the buffer held.
        for (int channel = 0; channel < numOutputs; ++channel)
            juce::FloatVectorOperations::fill (outputs[channel], 0.25f, frames);

        lastPeak.store (peak);
        lastFrames.store (frames);
        // Both channel counts packed into one value: two inputs and two outputs give 2 * 10 + 2 =
        // 22; it reads back only while there are fewer than ten outputs.
        channelsSeen.store (numInputs * 10 + numOutputs);
        calls.fetch_add (1);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        // The buffer size the device reports as it starts, so a restart after a period change can
        // be checked for the new size.
        preparedFrames.store (device->getCurrentBufferSizeSamples());
        starts.fetch_add (1);
    }

    void audioDeviceStopped() override { stops.fetch_add (1); }

    std::atomic<int> calls{ 0 }, starts{ 0 }, stops{ 0 }, lastFrames{ 0 }, preparedFrames{ 0 },
        channelsSeen{ 0 };
    std::atomic<float> lastPeak{ 0.0f };
};

juce::StringArray portsOf (const juce::String& clientName)
{
    juce::StringArray names;
    // JackNoStartServer keeps the probe from starting a server of its own; with no server it fails
    // and the helper reports no ports.
    auto* probe = jack_client_open ("probe", JackNoStartServer, nullptr);

    if (probe == nullptr)
        return names;

    // jack_get_ports matches its pattern as a regular expression against full port names, so
    // "Glimmerbar:" selects that client's ports; it returns null when none match and otherwise an
    // array the caller frees.
    if (const char** ports = jack_get_ports (probe, (clientName + ":").toRawUTF8(), nullptr, 0))
    {
        for (auto** port = ports; *port != nullptr; ++port)
            names.add (*port);

        jack_free (ports);
    }

    jack_client_close (probe);
    return names;
}

bool isConnected (const juce::String& source, const juce::String& destination)
{
    auto* probe = jack_client_open ("probe", JackNoStartServer, nullptr);

    if (probe == nullptr)
        return false;

    auto* port = jack_port_by_name (probe, source.toRawUTF8());
    // A missing source port counts as not connected.
    const bool connected = port != nullptr && jack_port_connected_to (port, destination.toRawUTF8()) != 0;
    jack_client_close (probe);
    return connected;
}

class JackAudioDeviceWithServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp skips the test body as well.
        if (! server.isRunning())
            GTEST_SKIP() << "jackd could not be started";
    }

    // Opens the type's device of the given names on both channels of each side and starts it.
    std::unique_ptr<juce::AudioIODevice> openDevice (JackAudioDeviceType& type, const juce::String& input,
                                                     const juce::String& output, CountingCallback& callback)
    {
        type.scanForDevices();
        // JUCE's createDevice takes the output name first, then the input name.
        std::unique_ptr<juce::AudioIODevice> device (type.createDevice (output, input));

        if (device == nullptr)
            return nullptr;

        // Channels 0 and 1 on each side, 48 kHz and 256 frames; an empty string means the open
        // worked.
        EXPECT_EQ (device->open (0b11, 0b11, 48000.0, 256), "");
        device->start (&callback);
        return device;
    }

    JackTestServer server;
    LogCapture log;
};
} // namespace

TEST_F (JackAudioDeviceWithServer, ListsClientsWithAudioPortsOnlyAndNeverItsOwn)
{
    JackClient client ("Glimmerbar");
    JackStandIn launchpad ({ "Launchpad S", "in", "out", 0 });
    JackStandIn tone ({ "Tone", "", "", 2 });
    JackAudioDeviceType type (client);
    CountingCallback callback;
    auto device = openDevice (type, "system", "system", callback);
    ASSERT_NE (device, nullptr);

    type.scanForDevices();
    EXPECT_EQ (type.getDeviceNames (true), juce::StringArray ({ "system", "Tone" }));
    EXPECT_EQ (type.getDeviceNames (false), juce::StringArray ("system"));
    EXPECT_EQ (type.getTypeName(), "JACK");
    EXPECT_EQ (type.getIndexOfDevice (device.get(), true), 0);
    // A client without audio ports cannot be opened as an audio device.
    EXPECT_EQ (type.createDevice ("Launchpad S", "Launchpad S"), nullptr);
}

TEST_F (JackAudioDeviceWithServer, AudioAndMidiPortsShareOneClientUnderJucesPortNames)
{
    JackClient client ("Glimmerbar");
    JackMidiDevices midi (client);
    JackStandIn launchpad ({ "Launchpad S", "in", "", 0 });
    JackAudioDeviceType type (client);
    CountingCallback callback;
    auto device = openDevice (type, "system", "system", callback);
    ASSERT_NE (device, nullptr);
    midi.setLaunchpadOutput ("Launchpad S:in");

    // The audio device's in_N and out_N ports and the MIDI side's midi_out_1 all hang off the
    // single client, and no second client is opened for MIDI.
    EXPECT_EQ (portsOf ("Glimmerbar"),
               juce::StringArray ({ "Glimmerbar:in_1", "Glimmerbar:in_2", "Glimmerbar:out_1",
                                    "Glimmerbar:out_2", "Glimmerbar:midi_out_1" }));
    EXPECT_TRUE (portsOf ("Glimmerbar MIDI").isEmpty());
    // Opening connects the peer's ports channel by channel: capture_N to in_N and out_N to
    // playback_N.
    EXPECT_TRUE (isConnected ("system:capture_1", "Glimmerbar:in_1"));
    EXPECT_TRUE (isConnected ("system:capture_2", "Glimmerbar:in_2"));
    EXPECT_TRUE (isConnected ("Glimmerbar:out_2", "system:playback_2"));
    EXPECT_TRUE (dynamic_cast<JackAudioDevice&> (*device).isConnectedToPeers());

    ASSERT_TRUE (dispatchMessagesUntil ([&] { return callback.calls.load() > 4; }));
    // 22 means two inputs and two outputs, as packed by CountingCallback.
    EXPECT_EQ (callback.channelsSeen.load(), 22);
    EXPECT_EQ (callback.lastFrames.load(), 256);
    EXPECT_EQ (callback.starts.load(), 1);

    // Opened again with other channels, it keeps its ports and their connections; they go with
    // the device.
    ASSERT_EQ (device->open (0b10, 0b01, 48000.0, 256), "");
    EXPECT_EQ (portsOf ("Glimmerbar").size(), 5);
    EXPECT_TRUE (isConnected ("system:capture_1", "Glimmerbar:in_1"));
    EXPECT_EQ (device->getActiveInputChannels().toInteger(), 0b10);
    device->close();
    EXPECT_EQ (callback.stops.load(), 1);
    device.reset();
    // Destroying the device removes its four audio ports; the MIDI port belongs to the MIDI side
    // and stays.
    EXPECT_EQ (portsOf ("Glimmerbar"), juce::StringArray ("Glimmerbar:midi_out_1"));
}

TEST_F (JackAudioDeviceWithServer, AToneOnTheChosenInputReachesTheCallback)
{
    JackClient client ("Glimmerbar");
    JackStandIn tone ({ "Tone", "", "", 2 });
    tone.setTonePeak (0.5f);
    JackAudioDeviceType type (client);
    CountingCallback callback;
    auto device = openDevice (type, "Tone", "system", callback);
    ASSERT_NE (device, nullptr);

    ASSERT_TRUE (dispatchMessagesUntil ([&] { return callback.lastPeak.load() > 0.45f; }))
        << "peak " << callback.lastPeak.load();
    EXPECT_LT (callback.lastPeak.load(), 0.55f);
}

TEST_F (JackAudioDeviceWithServer, ANewPeriodRestartsTheCallbackWithIt)
{
    JackClient client ("Glimmerbar");
    JackAudioDeviceType type (client);
    CountingCallback callback;
    auto device = openDevice (type, "system", "system", callback);
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return callback.calls.load() > 2; }));

    // Another client (a JACK control app) changes the server's period.
    auto* other = jack_client_open ("Control", JackNoStartServer, nullptr);
    ASSERT_NE (other, nullptr);
    // jack_set_buffer_size returns 0 on success; the new period applies to every client of the
    // server.
    ASSERT_EQ (jack_set_buffer_size (other, 512), 0);
    jack_client_close (other);

    // The device stops its callback once and starts it again with the new size, so the start count
    // and the block size change together.
    ASSERT_TRUE (dispatchMessagesUntil (
        [&] { return callback.starts.load() == 2 && callback.lastFrames.load() == 512; }));
    EXPECT_EQ (callback.preparedFrames.load(), 512);
    EXPECT_EQ (callback.stops.load(), 1);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 512);
    // The restart is also logged with the new period and the rate.
    EXPECT_TRUE (log.take().contains ("Audio device restarted: JACK period 512 frames at 48000 Hz"));
}

TEST_F (JackAudioDeviceWithServer, StaysOpenWhileTheServerIsAwayAndComesBackWithIt)
{
    JackClient client ("Glimmerbar");
    JackAudioDeviceType type (client);
    CountingCallback callback;
    auto tone = std::make_unique<JackStandIn> (JackStandIn::Options{ "Tone", "", "", 2 });
    auto device = openDevice (type, "Tone", "system", callback);
    ASSERT_NE (device, nullptr);

    // The tone's client goes with the server. Its dead client closed, the app's client is ready
    // for a new server (libjack's state is shared by the clients of a process).
    tone.reset();
    server.stop();
    ASSERT_TRUE (dispatchMessagesUntil (
        [&] { return log.take().contains ("JACK: the server went away; looking for it every 2 s"); }, 5000));
    EXPECT_FALSE (client.isRunning());
    // The device stays open and playing with no server behind it.
    EXPECT_TRUE (device->isOpen());
    EXPECT_TRUE (device->isPlaying());

    // The server comes back first, the tone's client only seconds later.
    ASSERT_TRUE (server.restart());
    ASSERT_TRUE (
        dispatchMessagesUntil ([&] { return client.isRunning(); }, 3 * JackClient::serverRetryMilliseconds));
    const auto callsBefore = callback.calls.load();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return callback.calls.load() > callsBefore + 4; }));
    // Four ports: two inputs and two outputs, with no MIDI side in this test.
    EXPECT_EQ (portsOf ("Glimmerbar").size(), 4);
    // The tone has not come back yet, so the inputs stay silent.
    EXPECT_LT (callback.lastPeak.load(), 0.01f);

    // A second passes before the tone returns, so the device has to connect to a peer that appears
    // late.
    dispatchMessagesFor (1000);
    tone = std::make_unique<JackStandIn> (JackStandIn::Options{ "Tone", "", "", 2 });
    tone->setTonePeak (0.5f);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return callback.lastPeak.load() > 0.45f; }));
    EXPECT_TRUE (dynamic_cast<JackAudioDevice&> (*device).isConnectedToPeers());
    EXPECT_EQ (callback.starts.load(), 1) << "same period and rate: no restart";

    // A connection the user undoes in a patchbay stays undone while its peer stays.
    auto* patchbay = jack_client_open ("Patchbay", JackNoStartServer, nullptr);
    ASSERT_NE (patchbay, nullptr);
    ASSERT_EQ (jack_disconnect (patchbay, "Tone:tone_1", "Glimmerbar:in_1"), 0);
    jack_client_close (patchbay);
    dispatchMessagesFor (300);
    EXPECT_FALSE (isConnected ("Tone:tone_1", "Glimmerbar:in_1"));
    EXPECT_TRUE (isConnected ("Tone:tone_2", "Glimmerbar:in_2"));
}

TEST (JackAudioDevice, WithoutServerNothingIsListedAndNothingOpens)
{
    // A server name unique to this process, so no server answers.
    setenv ("JACK_DEFAULT_SERVER", ("glimmerbar-absent-audio-" + juce::String (getpid())).toRawUTF8(), 1);
    JackClient client ("Glimmerbar");
    JackAudioDeviceType type (client);
    type.scanForDevices();
    EXPECT_TRUE (type.getDeviceNames (true).isEmpty());
    EXPECT_EQ (type.createDevice ("system", "system"), nullptr);

    JackAudioDevice device (client, "system", "system");
    // With no server the device opens nothing and says why.
    EXPECT_EQ (device.open (0b11, 0b11, 48000.0, 256), "No JACK client running");
    EXPECT_FALSE (device.isOpen());
    // Removed so later tests in the same process reach the default server again.
    unsetenv ("JACK_DEFAULT_SERVER");
}
