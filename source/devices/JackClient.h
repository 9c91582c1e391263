#pragma once

#include "core/WakeSignal.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>

struct _jack_client;

namespace glim
{

/**
    The app's one client of a JACK server, for audio and MIDI alike, and the one owner of the
    server's life. Opens the client when a server runs (a server is never started), else looks
    for one every two seconds. One process callback serves every part registered on it (the
    audio device's ports first, then the MIDI ports), in order of registration.

    When the server goes away, JACK's shutdown callback only sets an atomic and fires a wake
    signal (safe even in a signal handler); on the message thread the parts see no further cycle,
    a moment later the dead client is closed and the listeners hear jackServerGone(), and the look
    every two seconds starts again. When a server
    is found, the new client is activated and the listeners hear jackServerStarted(): they
    register their ports again. Ports appearing, vanishing or being connected anywhere, and a
    new period or rate, reach the listeners on the message thread, merged.

    Message thread, except Processor::process (JACK's real-time thread) and the JACK callbacks
    (JACK's own threads: they only store atomics and fire a wake signal, which neither locks nor
    allocates: closing a client cancels its threads asynchronously, at any instruction, and one
    cancelled while holding a lock, JUCE's message queue's say, would leave it held for good).
*/
class JackClient : private juce::Timer, private WakeSignal::Listener
{
public:
    /** A part the process callback serves. */
    struct Processor
    {
        virtual ~Processor() = default;

        /** One cycle of the given frames. JACK's real-time thread: no allocation, no lock, no log. */
        virtual void process (uint32_t frames) noexcept = 0;
    };

    /** Told of the server's life. Message thread. */
    struct Listener
    {
        virtual ~Listener() = default;

        /** A client is open and active (the first server found, or one that came back):
            register the ports again. */
        virtual void jackServerStarted() {}

        /** The server went away; the client is closed and every port of it is gone. */
        virtual void jackServerGone() {}

        /** Ports appeared, vanished, or were connected or disconnected somewhere. */
        virtual void jackGraphChanged() {}

        /** The period or the sample rate changed. */
        virtual void jackFormatChanged() {}
    };

    /** PipeWire's socket when a PipeWire server runs for this user, else empty. Debian and
        Ubuntu ship its JACK library only for programs started through `pw-jack`: the system's
        libjack then finds no server though PipeWire's JACK ports are there. Any thread. */
    static juce::String findPipeWireSocket();

    /** The line that says how to reach PipeWire's JACK ports when no server answers but PipeWire
        runs, else empty. */
    static juce::String describeUnreachedPipeWire (const juce::String& programName);

    /** How often a missing server is looked for. */
    static constexpr int serverRetryMilliseconds = 2000;

    /** Most parts the process callback serves. */
    static constexpr int maxProcessors = 4;

    explicit JackClient (const juce::String& requestedName);
    ~JackClient() override;

    /** Whether the client is open on a running server. */
    bool isRunning() const noexcept;

    /** The client itself while it runs, else null; for registering and connecting ports. */
    _jack_client* getHandle() const noexcept { return isRunning() ? client : nullptr; }

    /** The client's name on the server (the requested one, or a variant of it), or empty. */
    juce::String getName() const;

    /** The name asked for; the client has it whenever the server lets it. */
    const juce::String& getRequestedName() const noexcept { return requestedName; }

    /** The period in frames and the rate, or 0 without a server. */
    int getBufferSize() const noexcept;
    double getSampleRate() const noexcept;

    void addProcessor (Processor& processor);

    /** Once this returns, no cycle uses the processor. */
    void removeProcessor (Processor& processor);

    /** Waits until every cycle that had begun when it was called has ended, so that what a
        cycle may still hold can be freed. Bounded: a server that stopped answering must not hang
        the app. Returns whether it saw them end. */
    bool waitForRunningCycle() const;

    /** Longest waitForRunningCycle(). */
    static constexpr int cycleWaitLimitMilliseconds = 2000;

    /** How long after the server's going its dead client is closed (see wakeSignalled). */
    static constexpr int deadClientCloseMilliseconds = 250;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Cycles run since the client opened; for tests and figures. */
    uint64_t getCycleCount() const noexcept { return cyclesEnded.load(); }

    /** Cycles the server ran late (an xrun) or skipped (one began later than the previous one
        ended), across clients since the start: what the ports wrote around them may not have
        reached their peers (PipeWire drops a late cycle's MIDI). Any thread. */
    uint64_t getLateCycleCount() const noexcept { return lateCycles.load(); }

private:
    bool open();
    void close();
    void timerCallback() override;
    void wakeSignalled() override;

    static int processCallback (uint32_t frames, void* self) noexcept;
    static void shutdownCallback (void* self);
    static int xrunCallback (void* self);
    static int bufferSizeCallback (uint32_t frames, void* self);
    static int sampleRateCallback (uint32_t rate, void* self);
    static void portRegistrationCallback (uint32_t port, int registered, void* self);
    static void portConnectCallback (uint32_t a, uint32_t b, int connected, void* self);

    const juce::String requestedName;
    _jack_client* client = nullptr;
    juce::String name;
    bool everOpened = false;

    // Set by JACK's callbacks, which then fire the wake signal.
    std::atomic<bool> serverGone{ false }, graphChanged{ false }, formatChanged{ false };
    WakeSignal callbackWake;

    std::array<std::atomic<Processor*>, maxProcessors> processors;
    std::atomic<uint64_t> cyclesBegun{ 0 }, cyclesEnded{ 0 };

    // The process thread's own view of the client and of where the next cycle should begin.
    std::atomic<_jack_client*> processHandle{ nullptr };
    uint32_t nextCycleStart = 0;
    bool cycleBefore = false;
    std::atomic<uint64_t> lateCycles{ 0 };

    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackClient)
};

} // namespace glim
