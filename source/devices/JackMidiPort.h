#pragma once

#include "core/MidiMessageRing.h"
#include "devices/JackClient.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <semaphore.h>

struct _jack_port;

namespace glim
{

/**
    One MIDI port of the app's JACK client, tied to one port of another client (its target), with
    the lock-free ring between the process callback and the other side: an output's sends wait
    there for the next cycle, an input's received messages for the input's thread.

    Without a server the port has no JACK port; attach() registers one again under the same short
    name when a server is back. Messages to a new connection go out only once it has settled
    (connectionSettleMilliseconds), and an output is drained before it goes, so that its last
    messages (a reset at quit) reach the device.

    Message thread, except send (any thread, one at a time), isConnected (the message thread and
    the sending thread), waitForIncoming, peekReceived and popReceived (the input's own thread),
    wakeReader (any thread) and process (JACK's real-time thread: it never allocates, locks or
    logs).
*/
class JackMidiPort
{
public:
    /** Bytes of messages a port holds between two process cycles. */
    static constexpr size_t ringBytes = 16384;

    /** How long the messages to a new connection wait before they go out: jackd carries a new
        connection from the second cycle after it, PipeWire only once the link has settled, which
        took more than two of its 21 ms cycles in the restart tests, and more than 150 ms to a
        client that had just appeared on a busy machine (the device missed its reset and the
        takeover). A takeover a few tenths of a second later is not seen. */
    static constexpr double connectionSettleMilliseconds = 400.0;

    /** Cycles after a connection was made within which the graph may not show it yet. */
    static constexpr int graphSwitchCycles = 4;

    /** Longest wait for an output port's last messages to leave before it is unregistered. */
    static constexpr int drainLimitMilliseconds = 1000;

    enum class Connection
    {
        none,
        kept,
        made
    };

    JackMidiPort (JackClient& client, const juce::String& shortName, const juce::String& target,
                  bool isOutput);
    ~JackMidiPort();

    bool isOutput() const noexcept { return isOutputPort; }

    /** Registers the JACK port on the running server; false without a server or when it refused. */
    bool attach();

    /** The server went away with the JACK port. An output's waiting messages go too: nothing
        drains the ring now, and they were meant for a device that is gone. */
    void forgetServer();

    /** Connects the port to its target unless it is connected already. */
    Connection connect();

    /** Whether the port is connected to its target on a running server. */
    bool isConnected() const;

    /** Queues a message for the next cycle; false when the port is not connected (its peer or the
        server has gone, or a patchbay undid the connection) or the ring is full. */
    bool send (const juce::MidiMessage& message);

    /** Waits, bounded, until an output's messages have left; without a server it returns at once. */
    void drain();

    /** Unregisters the JACK port. Only once no cycle can still use this port. */
    void unregister();

    /** Blocks until the process callback received something, or wakeReader() was called. */
    void waitForIncoming() noexcept;
    void wakeReader() noexcept;

    /** The oldest received message, copied to bytes (MidiMessageRing::maxMessageSize); its size,
        or 0 when there is none. */
    size_t peekReceived (uint8_t* bytes) const noexcept;
    void popReceived() noexcept;

    /** Received messages that did not fit the ring. */
    uint32_t getDroppedCount() const noexcept { return dropped.load(); }

    /** This port's share of one cycle: an output's waiting messages go out, an input's received
        ones into the ring. */
    void process (uint32_t frames) noexcept;

private:
    /** Waits until the ring is empty and one more cycle ran; false when the server went or the
        wait reached its bound. */
    bool waitUntilDrained() const;
    int settleCycles() const;

    JackClient& client;

    // Null while there is no server.
    std::atomic<_jack_port*> port{ nullptr };
    const juce::String shortName;
    const juce::String target;
    const bool isOutputPort;
    MidiMessageRing ring;

    // Posted by the process callback when an input received something (sem_post never blocks).
    sem_t arrived;
    std::atomic<uint32_t> dropped{ 0 };

    // Set when the connection to the target was made or found, cleared when there was none to
    // make or the server went.
    std::atomic<bool> linked{ false };

    // An output's ring is drained only from the first cycle that began after its connection was
    // made: what a cycle still on the old graph writes to the port reaches nobody.
    std::atomic<uint64_t> cyclesServed{ 0 };
    std::atomic<uint64_t> drainFromCycle{ 0 };

    // Until this cycle the graph may not show a connection just made.
    std::atomic<uint64_t> graphShowsFromCycle{ 0 };

    // An output's last message, and the client's late cycles when it was sent; the sending
    // thread's, read by the message thread once sending has ended (at the port's close).
    // (A default MidiMessage is an empty SysEx: nothing is sent again before a first send.)
    std::optional<juce::MidiMessage> lastSent;
    uint64_t lateCyclesAtLastSend = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackMidiPort)
};

} // namespace glim
