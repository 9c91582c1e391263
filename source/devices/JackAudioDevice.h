#pragma once

#include "devices/JackClient.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>
#include <vector>

struct _jack_port;

namespace glim
{

/**
    An audio device on the app's JACK client: the audio ports of one client of the server as
    inputs (its outputs) and of one as outputs (its inputs). Opening it registers a port of the
    app's client for each of those ports, named in_1, in_2 … and out_1, out_2 … as JUCE's own
    JACK device named them, so that saved setups and patchbay connections keep working, and
    connects the chosen channels.

    It stays open while the server is away: when one is back, its ports are registered again and
    connected, and a peer port that appears later (its client started after the server) is
    connected when it appears; a connection undone in a patchbay is left undone while the peer
    stays. A new period or rate restarts the callback with it, as does a server that came back
    with other settings; until then a cycle of another size is silence.

    Message thread, except process (JACK's real-time thread), which neither allocates nor locks.
*/
class JackAudioDevice : public juce::AudioIODevice,
                        private JackClient::Listener,
                        private JackClient::Processor
{
public:
    JackAudioDevice (JackClient& client, const juce::String& inputName, const juce::String& outputName);
    ~JackAudioDevice() override;

    const juce::String inputName, outputName;

    /** Listeners hear that the callback restarted on a new period or rate. Message thread. */
    juce::ChangeBroadcaster restarts;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback.load() != nullptr; }
    juce::String getLastError() override { return lastError; }
    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    int getXRunCount() const noexcept override { return -1; }

    /** Whether every chosen channel is connected to its peer's port. */
    bool isConnectedToPeers() const;

private:
    struct Channel
    {
        juce::String shortName; // ours: in_1, out_1 …
        juce::String peer;      // the peer's full port name
        bool isInput = true;
        bool peerWasThere = false;
    };

    juce::StringArray listChannels (const juce::String& clientName, bool clientsInputs);
    void registerPorts();
    void unregisterPorts();
    void connectNewPeers();
    void restartIfFormatChanged();
    void jackServerStarted() override;
    void jackServerGone() override;
    void jackGraphChanged() override;
    void jackFormatChanged() override;
    void process (uint32_t frames) noexcept override;

    JackClient& client;
    juce::StringArray inputChannelNames, outputChannelNames; // the peers' ports, as last seen
    bool opened = false;
    juce::String lastError;
    juce::BigInteger activeInputs, activeOutputs;

    // Built at open, read by the process callback: the chosen channels' ports, inputs first.
    std::vector<Channel> channels;
    std::unique_ptr<std::atomic<_jack_port*>[]> ports;
    std::vector<const float*> inputBuffers;
    std::vector<float*> outputBuffers;
    int numInputs = 0, numOutputs = 0;

    std::atomic<juce::AudioIODeviceCallback*> callback{ nullptr };
    std::atomic<uint32_t> preparedFrames{ 0 };
    double preparedRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackAudioDevice)
};

} // namespace glim
