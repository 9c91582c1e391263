#include "testing/JackStandIn.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <cmath>
#include <cstring>

namespace glim
{

JackStandIn::JackStandIn (const Options& options)
{
    jack_status_t status{};
    client = jack_client_open (options.clientName.c_str(), JackNoStartServer, &status);

    if (client == nullptr)
        return;

    if (! options.midiInputName.empty())
        midiIn = jack_port_register (client, options.midiInputName.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                     JackPortIsInput, 0);

    if (! options.midiOutputName.empty())
        midiOut = jack_port_register (client, options.midiOutputName.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                      JackPortIsOutput, 0);

    for (int i = 1; i <= options.audioOutputs; ++i)
        audioOuts.push_back (jack_port_register (client, ("tone_" + std::to_string (i)).c_str(),
                                                 JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));

    phaseStep = 2.0 * M_PI * options.toneHz / jack_get_sample_rate (client);
    jack_set_process_callback (client, processCallback, this);
    jack_set_xrun_callback (client, xrunCallback, this);

    if (jack_activate (client) != 0)
    {
        jack_client_close (client);
        client = nullptr;
    }
}

int JackStandIn::xrunCallback (void* self) noexcept
{
    static_cast<JackStandIn*> (self)->lateCycles.fetch_add (1);
    return 0;
}

JackStandIn::~JackStandIn()
{
    if (client != nullptr)
    {
        jack_deactivate (client);
        jack_client_close (client);
    }
}

std::string JackStandIn::getClientName() const
{
    return client != nullptr ? jack_get_client_name (client) : "";
}

uint32_t JackStandIn::getSampleRate() const
{
    return client != nullptr ? jack_get_sample_rate (client) : 0;
}

uint32_t JackStandIn::getFrameTime() const
{
    return client != nullptr ? jack_frame_time (client) : 0;
}

std::vector<JackStandIn::Received> JackStandIn::takeReceived()
{
    std::vector<Received> result;
    uint8_t record[MidiMessageRing::maxMessageSize];

    for (size_t size; (size = incoming.peek (record)) > sizeof (uint32_t); incoming.pop())
    {
        Received message;
        std::memcpy (&message.frame, record, sizeof (uint32_t));
        message.bytes.assign (record + sizeof (uint32_t), record + size);
        result.push_back (std::move (message));
    }

    return result;
}

bool JackStandIn::send (const std::vector<uint8_t>& bytes)
{
    return outgoing.push (bytes.data(), bytes.size());
}

bool JackStandIn::connect (const std::string& source, const std::string& destination)
{
    if (client == nullptr)
        return false;

    const auto result = jack_connect (client, source.c_str(), destination.c_str());
    return result == 0 || result == EEXIST;
}

std::vector<std::string> JackStandIn::findPorts (bool midi, bool inputs) const
{
    std::vector<std::string> result;

    if (client == nullptr)
        return result;

    const auto prefix = getClientName() + ":";

    if (const char** names =
            jack_get_ports (client, nullptr, midi ? JACK_DEFAULT_MIDI_TYPE : JACK_DEFAULT_AUDIO_TYPE,
                            inputs ? JackPortIsInput : JackPortIsOutput))
    {
        for (auto** name = names; *name != nullptr; ++name)
            if (std::strncmp (*name, prefix.c_str(), prefix.size()) != 0)
                result.emplace_back (*name);

        jack_free (names);
    }

    return result;
}

int JackStandIn::processCallback (uint32_t frames, void* context) noexcept
{
    auto& self = *static_cast<JackStandIn*> (context);
    const auto cycleStart = jack_last_frame_time (self.client);

    // PipeWire skips the cycles of a graph that runs late without an xrun callback.
    if (self.cycleBefore && cycleStart != self.nextCycleStart)
        self.lateCycles.fetch_add (1);

    self.cycleBefore = true;
    self.nextCycleStart = cycleStart + frames;

    const auto serial = self.requestSerial.load();

    if (serial != self.appliedSerial)
    {
        self.appliedSerial = serial;
        self.currentPeak = self.requestedPeak.load();
        self.stepFrame.store (cycleStart);
        self.stepCount.fetch_add (1);
    }

    const auto startPhase = self.phase;

    for (auto* port : self.audioOuts)
    {
        auto* samples = static_cast<float*> (jack_port_get_buffer (port, frames));
        auto phase = startPhase;

        for (uint32_t i = 0; i < frames; ++i, phase += self.phaseStep)
            samples[i] = self.currentPeak * (float) std::sin (phase);
    }

    self.phase = std::fmod (startPhase + frames * self.phaseStep, 2.0 * M_PI);

    if (self.midiIn != nullptr)
    {
        auto* buffer = jack_port_get_buffer (self.midiIn, frames);
        const auto count = jack_midi_get_event_count (buffer);
        uint8_t record[MidiMessageRing::maxMessageSize];

        for (uint32_t i = 0; i < count; ++i)
        {
            jack_midi_event_t event;

            if (jack_midi_event_get (&event, buffer, i) != 0
                || event.size > MidiMessageRing::maxMessageSize - sizeof (uint32_t))
                continue;

            const uint32_t frame = cycleStart + event.time;
            std::memcpy (record, &frame, sizeof (uint32_t));
            std::memcpy (record + sizeof (uint32_t), event.buffer, event.size);

            if (! self.incoming.push (record, sizeof (uint32_t) + event.size))
                self.incomingDropped.fetch_add (1);
        }
    }

    if (self.midiOut != nullptr)
    {
        auto* buffer = jack_port_get_buffer (self.midiOut, frames);
        jack_midi_clear_buffer (buffer);
        uint8_t bytes[MidiMessageRing::maxMessageSize];

        for (size_t size; (size = self.outgoing.peek (bytes)) > 0; self.outgoing.pop())
            if (jack_midi_event_write (buffer, 0, bytes, size) != 0)
                break;
    }

    return 0;
}

} // namespace glim
