/*
 * Exposes one JACK client's audio ports as a JUCE AudioIODevice whose channels are the ports of
 * one named peer client for input and another for output. open registers one own port per peer
 * port and records which channels are chosen. connectNewPeers links chosen ports to their peers as
 * those peers appear. process, called by the client with a cycle's frame count, gathers the chosen
 * ports' buffers and calls the JUCE callback. The client's listener methods re-register ports
 * after a server returns, reconnect on graph changes and restart the callback when the period or
 * rate changes.
 */
#include "devices/JackAudioDevice.h"

#include "core/LogLine.h"
#include "devices/JackAudioDeviceType.h"

#include <jack/jack.h>

#include <cerrno>

namespace glim
{

JackAudioDevice::JackAudioDevice (JackClient& clientToUse, const juce::String& inputNameToUse,
                                  const juce::String& outputNameToUse)
    : juce::AudioIODevice (outputNameToUse.isEmpty() ? inputNameToUse : outputNameToUse,
                           JackAudioDeviceType::name)
    , inputName (inputNameToUse)
    , outputName (outputNameToUse)
    , client (clientToUse)
{
    inputChannelNames = listChannels (inputName, false);
    outputChannelNames = listChannels (outputName, true);
    client.addListener (this);
}

JackAudioDevice::~JackAudioDevice()
{
    close();
    unregisterPorts();
    client.removeListener (this);
}

// Returns the named client's audio ports of one direction with the "client:" prefix removed. For
// example, peer "x" with port "x:playback_1" gives "playback_1". Our outputs list the peer's
// inputs, because our outputs feed them.
juce::StringArray JackAudioDevice::listChannels (const juce::String& clientName, bool clientsInputs)
{
    juce::StringArray names;
    auto* handle = client.getHandle();

    if (handle == nullptr || clientName.isEmpty())
        return names;

    const auto prefix = clientName + ":";

    if (const char** found = jack_get_ports (handle, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                             clientsInputs ? JackPortIsInput : JackPortIsOutput))
    {
        for (auto** port = found; *port != nullptr; ++port)
        {
            const juce::String fullName{ juce::CharPointer_UTF8 (*port) };

            if (fullName.startsWith (prefix))
                names.add (fullName.substring (prefix.length()));
        }

        jack_free (found);
    }

    return names;
}

juce::StringArray JackAudioDevice::getOutputChannelNames()
{
    // While closed, the names are re-read so newly appeared ports show up. Once open, they stay
    // fixed, because the channels and ports were built from them.
    if (client.isRunning() && ! opened)
        outputChannelNames = listChannels (outputName, true);

    return outputChannelNames;
}

juce::StringArray JackAudioDevice::getInputChannelNames()
{
    if (client.isRunning() && ! opened)
        inputChannelNames = listChannels (inputName, false);

    return inputChannelNames;
}

juce::Array<double> JackAudioDevice::getAvailableSampleRates()
{
    // JACK fixes the rate and period, so the only value offered is the current one.
    return { getCurrentSampleRate() };
}

juce::Array<int> JackAudioDevice::getAvailableBufferSizes()
{
    return { getCurrentBufferSizeSamples() };
}

int JackAudioDevice::getDefaultBufferSize()
{
    return getCurrentBufferSizeSamples();
}

int JackAudioDevice::getCurrentBufferSizeSamples()
{
    // The server's period; while it is away, the one the callback was started with.
    return client.isRunning() ? client.getBufferSize() : (int) preparedFrames.load();
}

double JackAudioDevice::getCurrentSampleRate()
{
    return client.isRunning() ? client.getSampleRate() : preparedRate;
}

int JackAudioDevice::getOutputLatencyInSamples()
{
    return 0;
}

int JackAudioDevice::getInputLatencyInSamples()
{
    return 0;
}

juce::String JackAudioDevice::open (const juce::BigInteger& inputChannels,
                                    const juce::BigInteger& outputChannels, double, int)
{
    close();

    if (! client.isRunning())
    {
        lastError = "No JACK client running";
        return lastError;
    }

    lastError.clear();
    inputChannelNames = listChannels (inputName, false);
    outputChannelNames = listChannels (outputName, true);
    activeInputs = inputChannels;
    // Clears bits beyond the listed channels. For example, with 2 input names and bits 0 to 3 set,
    // setRange (2, 4, false) leaves bits 0 and 1, so numInputs is 2. With no bits set,
    // getHighestBit is -1 and nothing is cleared.
    activeInputs.setRange (inputChannelNames.size(), juce::jmax (0, activeInputs.getHighestBit() + 1), false);
    activeOutputs = outputChannels;
    activeOutputs.setRange (outputChannelNames.size(), juce::jmax (0, activeOutputs.getHighestBit() + 1),
                            false);

    // A port for every channel, as JUCE's device had; only the chosen ones are connected and
    // handed to the callback. Inputs come first. The ports stay registered from one opening to
    // the next while the peers' ports stay the same (a change of the chosen channels), so that
    // the server is not asked to unregister and register them again, and patchbay connections
    // to them survive.
    std::vector<Channel> wanted;

    for (int i = 0; i < inputChannelNames.size(); ++i)
        wanted.push_back ({ "in_" + juce::String (i + 1), inputName + ":" + inputChannelNames[i], true });

    for (int i = 0; i < outputChannelNames.size(); ++i)
        wanted.push_back ({ "out_" + juce::String (i + 1), outputName + ":" + outputChannelNames[i], false });

    // Ports are kept only when the count and every short name and peer match in order.
    // unregisterPorts runs before channels is replaced, because it walks the old channels against
    // the old ports array.
    const auto samePorts = std::equal (wanted.begin(), wanted.end(), channels.begin(), channels.end(),
                                       [] (const Channel& a, const Channel& b)
                                       { return a.shortName == b.shortName && a.peer == b.peer; });

    if (! samePorts)
    {
        unregisterPorts();
        channels = std::move (wanted);
        ports = std::make_unique<std::atomic<jack_port_t*>[]> (channels.size());
    }

    numInputs = activeInputs.countNumberOfSetBits();
    numOutputs = activeOutputs.countNumberOfSetBits();
    // The buffer vectors are sized here, outside process, so process only writes into them.
    inputBuffers.assign ((size_t) numInputs, nullptr);
    outputBuffers.assign ((size_t) numOutputs, nullptr);

    registerPorts();
    // opened must be set first, because connectNewPeers returns early while the device is closed.
    opened = true;
    connectNewPeers();
    client.addProcessor (*this);
    return lastError;
}

void JackAudioDevice::unregisterPorts()
{
    for (size_t i = 0; i < channels.size(); ++i)
        if (auto* port = ports[i].exchange (nullptr); port != nullptr && client.isRunning())
            jack_port_unregister (client.getHandle(), port);
}

void JackAudioDevice::close()
{
    if (! opened)
        return;

    stop();
    client.removeProcessor (*this);
    opened = false;
}

void JackAudioDevice::registerPorts()
{
    auto* handle = client.getHandle();

    for (size_t i = 0; i < channels.size(); ++i)
    {
        auto& channel = channels[i];
        // Each opening and each server start forgets which peers were seen, so every chosen,
        // present peer is connected again.
        channel.peerWasThere = false;

        // Ports kept from the last opening stay; ports lost with a server are registered anew.
        if (handle != nullptr && ports[i].load() == nullptr)
            ports[i].store (jack_port_register (handle, channel.shortName.toRawUTF8(),
                                                JACK_DEFAULT_AUDIO_TYPE,
                                                channel.isInput ? JackPortIsInput : JackPortIsOutput, 0));
    }
}

void JackAudioDevice::connectNewPeers()
{
    auto* handle = client.getHandle();

    if (! opened || handle == nullptr)
        return;

    // Channels hold all inputs and then all outputs, so separate counters index activeInputs and
    // activeOutputs as the loop walks them.
    int inputIndex = 0, outputIndex = 0;

    for (size_t i = 0; i < channels.size(); ++i)
    {
        auto& channel = channels[i];
        const bool chosen = channel.isInput ? activeInputs[inputIndex++] : activeOutputs[outputIndex++];
        auto* port = ports[i].load();
        const bool peerIsThere = jack_port_by_name (handle, channel.peer.toRawUTF8()) != nullptr;

        // Only a peer port that was not there before is connected: one the user disconnected in
        // a patchbay stays so. A peer whose client is not active yet refuses; it is tried again
        // when it activates (its ports are announced then).
        if (chosen && port != nullptr && peerIsThere && ! channel.peerWasThere)
        {
            const juce::String ours{ juce::CharPointer_UTF8 (jack_port_name (port)) };
            const auto& source = channel.isInput ? channel.peer : ours;
            const auto& destination = channel.isInput ? ours : channel.peer;
            const auto result = jack_connect (handle, source.toRawUTF8(), destination.toRawUTF8());
            // A refused connect leaves peerWasThere false, so the next graph change tries again.
            // EEXIST (already connected) counts as done.
            channel.peerWasThere = result == 0 || result == EEXIST;
            continue;
        }

        // Recording presence means a peer that leaves and returns is connected again, while one
        // present all along stays as the user patched it.
        channel.peerWasThere = peerIsThere;
    }
}

bool JackAudioDevice::isConnectedToPeers() const
{
    if (! opened || ! client.isRunning())
        return false;

    int inputIndex = 0, outputIndex = 0;

    for (size_t i = 0; i < channels.size(); ++i)
    {
        const auto& channel = channels[i];
        const bool chosen = channel.isInput ? activeInputs[inputIndex++] : activeOutputs[outputIndex++];
        auto* port = ports[i].load();

        // Each chosen channel needs its own port connected to its peer. With no chosen channel,
        // the result is true.
        if (chosen && (port == nullptr || jack_port_connected_to (port, channel.peer.toRawUTF8()) == 0))
            return false;
    }

    return true;
}

void JackAudioDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    auto* oldCallback = callback.load();

    // Starting the current callback again, or any start while closed, does nothing; stop is start
    // (nullptr).
    if (! opened || newCallback == oldCallback)
        return;

    if (newCallback != nullptr)
    {
        // What the callback is prepared for; a cycle of another size waits for the restart.
        preparedFrames.store ((uint32_t) getCurrentBufferSizeSamples());
        preparedRate = getCurrentSampleRate();
        newCallback->audioDeviceAboutToStart (this);
    }

    // The new callback is prepared before it is published, and the old one hears
    // audioDeviceStopped only after waitForRunningCycle returns.
    callback.store (newCallback);

    if (oldCallback != nullptr)
    {
        client.waitForRunningCycle();
        oldCallback->audioDeviceStopped();
    }
}

void JackAudioDevice::stop()
{
    start (nullptr);
}

void JackAudioDevice::restartIfFormatChanged()
{
    auto* current = callback.load();

    if (current == nullptr || ! client.isRunning())
        return;

    const auto frames = client.getBufferSize();
    const auto rate = client.getSampleRate();

    // For example, if the callback was prepared for 256 frames and the server now runs 512, the
    // device restarts; if the period and rate are unchanged, nothing happens.
    if ((uint32_t) frames == preparedFrames.load() && juce::exactlyEqual (rate, preparedRate))
        return;

    // stop and then start run audioDeviceAboutToStart again, after preparedFrames and preparedRate
    // take the server's new values.
    stop();
    start (current);
    appLog ("Audio device restarted: JACK period " + juce::String (frames) + " frames at "
            + juce::String (juce::roundToInt (rate)) + " Hz");
    restarts.sendChangeMessage();
}

void JackAudioDevice::jackServerStarted()
{
    if (! opened)
        return;

    // When a server returns, ports are registered anew, peers are connected, and the callback
    // restarts if the new server runs another period or rate.
    registerPorts();
    connectNewPeers();
    restartIfFormatChanged();
}

void JackAudioDevice::jackServerGone()
{
    // The client is closed and its ports with it; the callback waits for the server's return.
    for (size_t i = 0; i < channels.size(); ++i)
        ports[i].store (nullptr);

    for (auto& channel : channels)
        channel.peerWasThere = false;
}

void JackAudioDevice::jackGraphChanged()
{
    connectNewPeers();
}

void JackAudioDevice::jackFormatChanged()
{
    restartIfFormatChanged();
}

void JackAudioDevice::process (uint32_t frames) noexcept
{
    auto* current = callback.load();
    int inputIndex = 0, outputIndex = 0, in = 0, out = 0;

    for (size_t i = 0; i < channels.size(); ++i)
    {
        const auto& channel = channels[i];
        const bool chosen = channel.isInput ? activeInputs[inputIndex++] : activeOutputs[outputIndex++];
        auto* port = ports[i].load();

        if (! chosen)
            continue;

        auto* buffer = port != nullptr ? static_cast<float*> (jack_port_get_buffer (port, frames)) : nullptr;

        // The bounds keep writes inside the vectors sized at open.
        if (channel.isInput && in < numInputs)
            inputBuffers[(size_t) in++] = buffer;
        else if (! channel.isInput && out < numOutputs)
            outputBuffers[(size_t) out++] = buffer;
    }

    const bool buffersComplete =
        in == numInputs && out == numOutputs
        && std::find (inputBuffers.begin(), inputBuffers.end(), nullptr) == inputBuffers.end()
        && std::find (outputBuffers.begin(), outputBuffers.end(), nullptr) == outputBuffers.end();

    // Without a callback, with a period other than the prepared one, or with a buffer missing, the
    // cycle only clears the output buffers it has and the callback is skipped.
    if (current == nullptr || frames != preparedFrames.load() || ! buffersComplete)
    {
        for (auto* buffer : outputBuffers)
            if (buffer != nullptr)
                juce::FloatVectorOperations::clear (buffer, (int) frames);

        return;
    }

    current->audioDeviceIOCallbackWithContext (inputBuffers.data(), numInputs, outputBuffers.data(),
                                               numOutputs, (int) frames, {});
}

} // namespace glim
