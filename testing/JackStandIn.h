#pragma once

#include "core/MidiMessageRing.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

namespace glim
{

/**
    A JACK client that stands in for the devices around Glimmerbar in tests and tools: a MIDI
    input port that records every message with the frame time it arrived at, a MIDI output port
    that plays messages at the start of the next cycle, and audio output ports that play a sine
    whose peak can be stepped.

    Every method runs on one control thread, but send may also run on another thread when the
    callers serialise their sends; the process callback runs on JACK's real-time thread and only
    moves messages through lock-free rings and reads atomics. It never starts a server.
*/
class JackStandIn
{
public:
    struct Options
    {
        std::string clientName = "Launchpad S";
        std::string midiInputName = "in";   // empty: no MIDI input port
        std::string midiOutputName = "out"; // empty: no MIDI output port
        int audioOutputs = 0;               // ports named tone_1, tone_2, ...
        double toneHz = 1000.0;
    };

    struct Received
    {
        uint32_t frame = 0;
        std::vector<uint8_t> bytes;
    };

    explicit JackStandIn (const Options& options);
    ~JackStandIn();

    bool isOpen() const noexcept { return client != nullptr; }
    std::string getClientName() const;
    uint32_t getSampleRate() const;
    uint32_t getFrameTime() const;

    /** Messages that arrived since the last call, oldest first. */
    std::vector<Received> takeReceived();

    /** Queues a message for the next cycle; false when the ring is full. */
    bool send (const std::vector<uint8_t>& bytes);

    /** Sets the tone's peak from the next cycle on. */
    void setTonePeak (float peak) noexcept
    {
        requestedPeak.store (peak);
        requestSerial.fetch_add (1);
    }

    /** The frame time of the cycle that started the latest peak change, and how many there were. */
    uint32_t getLastStepFrame() const noexcept { return stepFrame.load(); }
    uint32_t getStepCount() const noexcept { return stepCount.load(); }

    /** Cycles the server reported late (an xrun) or skipped; PipeWire may drop their MIDI. */
    uint32_t getLateCycleCount() const noexcept { return lateCycles.load(); }

    /** Connects two ports by full name (client:port). */
    bool connect (const std::string& source, const std::string& destination);

    /** Full names of the ports of other clients: MIDI or audio, inputs or outputs. */
    std::vector<std::string> findPorts (bool midi, bool inputs) const;

private:
    static int processCallback (uint32_t frames, void* self) noexcept;
    static int xrunCallback (void* self) noexcept;

    _jack_client* client = nullptr;
    _jack_port* midiIn = nullptr;
    _jack_port* midiOut = nullptr;
    std::vector<_jack_port*> audioOuts;

    MidiMessageRing incoming{ 1 << 18 };
    MidiMessageRing outgoing{ 1 << 14 };
    std::atomic<uint32_t> incomingDropped{ 0 };

    double phaseStep = 0.0;
    double phase = 0.0;
    float currentPeak = 0.0f;
    std::atomic<float> requestedPeak{ 0.0f };
    std::atomic<uint32_t> requestSerial{ 0 };
    uint32_t appliedSerial = 0;
    std::atomic<uint32_t> stepFrame{ 0 };
    std::atomic<uint32_t> stepCount{ 0 };
    std::atomic<uint32_t> lateCycles{ 0 };
    uint32_t nextCycleStart = 0;
    bool cycleBefore = false;
};

} // namespace glim
