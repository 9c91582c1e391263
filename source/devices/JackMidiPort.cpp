#include "devices/JackMidiPort.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <thread>

namespace glim
{

JackMidiPort::JackMidiPort (JackClient& clientToUse, const juce::String& shortNameToUse,
                            const juce::String& targetName, bool isOutput)
    : client (clientToUse)
    , shortName (shortNameToUse)
    , target (targetName)
    , isOutputPort (isOutput)
    , ring (ringBytes)
{
    sem_init (&arrived, 0, 0);
}

JackMidiPort::~JackMidiPort()
{
    sem_destroy (&arrived);
}

bool JackMidiPort::attach()
{
    auto* handle = client.getHandle();

    if (handle == nullptr)
        return false;

    auto* jackPort = jack_port_register (handle, shortName.toRawUTF8(), JACK_DEFAULT_MIDI_TYPE,
                                         isOutputPort ? JackPortIsOutput : JackPortIsInput, 0);
    port.store (jackPort);
    return jackPort != nullptr;
}

void JackMidiPort::forgetServer()
{
    port.store (nullptr);
    linked.store (false);

    if (isOutputPort)
        while (! ring.isEmpty())
            ring.pop();
}

JackMidiPort::Connection JackMidiPort::connect()
{
    auto* jackPort = port.load();

    if (! client.isRunning() || jackPort == nullptr)
    {
        linked.store (false);
        return Connection::none;
    }

    if (isConnected())
        return Connection::kept;

    const juce::String ours{ juce::CharPointer_UTF8 (jack_port_name (jackPort)) };
    const auto& source = isOutputPort ? ours : target;
    const auto& destination = isOutputPort ? target : ours;
    const auto result = jack_connect (client.getHandle(), source.toRawUTF8(), destination.toRawUTF8());

    linked.store (result == 0 || result == EEXIST);

    // EEXIST here is a link this port did not know of: another client (PipeWire's own linking, a
    // session manager) made it a moment ago, so it is as new to the device as one made now.
    if (result != 0 && result != EEXIST)
        return Connection::none;

    // The cycle serving the port now, if any, and the next may have begun before the connection;
    // and PipeWire carries a new link only once it has settled, some cycles later.
    const auto served = cyclesServed.load();
    graphShowsFromCycle.store (served + 2 + graphSwitchCycles);
    drainFromCycle.store (served + (uint64_t) settleCycles());
    return Connection::made;
}

int JackMidiPort::settleCycles() const
{
    const auto periodMs = 1000.0 * client.getBufferSize() / juce::jmax (1.0, client.getSampleRate());
    return juce::jmax (2, (int) std::ceil (connectionSettleMilliseconds / juce::jmax (0.1, periodMs)) + 1);
}

bool JackMidiPort::isConnected() const
{
    auto* jackPort = port.load();

    if (! client.isRunning() || jackPort == nullptr || ! linked.load())
        return false;

    if (jack_port_connected_to (jackPort, target.toRawUTF8()) != 0)
        return true;

    // jackd shows a new connection only once the graph has switched, a cycle or two after it was
    // made; after that, a connection the graph does not show was undone (in a patchbay).
    return cyclesServed.load() < graphShowsFromCycle.load()
           && jack_port_by_name (client.getHandle(), target.toRawUTF8()) != nullptr;
}

bool JackMidiPort::send (const juce::MidiMessage& message)
{
    if (! isConnected() || ! ring.push (message.getRawData(), (size_t) message.getRawDataSize()))
        return false;

    lastSent.emplace (message);
    lateCyclesAtLastSend = client.getLateCycleCount();
    return true;
}

//==============================================================================
void JackMidiPort::drain()
{
    if (! isOutputPort || ! client.isRunning() || ! waitUntilDrained())
        return;

    // A cycle around the last message ran late and may have lost it (PipeWire drops a late
    // cycle's MIDI): it goes once more, so that a device's last word (the reset at quit) arrives.
    if (lastSent.has_value() && client.getLateCycleCount() != lateCyclesAtLastSend
        && ring.push (lastSent->getRawData(), (size_t) lastSent->getRawDataSize()))
        waitUntilDrained();
}

bool JackMidiPort::waitUntilDrained() const
{
    // A few periods past the cycle that may take the messages (later after a new connection), and
    // never past the limit: a server that stopped answering must not hang the quit.
    const auto periodMs = 1000.0 * client.getBufferSize() / juce::jmax (1.0, client.getSampleRate());
    const auto heldCycles =
        (double) juce::jmax<int64_t> (0, (int64_t) drainFromCycle.load() - (int64_t) cyclesServed.load());
    const auto limit =
        juce::jlimit (10.0, (double) drainLimitMilliseconds, (4.0 + heldCycles) * periodMs + 10.0);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    bool emptied = false;
    uint64_t cycleAtEmpty = 0;

    while (juce::Time::getMillisecondCounterHiRes() - start < limit && client.isRunning())
    {
        if (! emptied && ring.isEmpty())
        {
            emptied = true;
            cycleAtEmpty = cyclesServed.load();
        }

        // The cycle that took the last message may still be running when the ring shows empty:
        // once two more cycles have begun serving the port, one whole cycle ran after it.
        if (emptied && cyclesServed.load() - cycleAtEmpty >= 2)
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return false;
}

void JackMidiPort::unregister()
{
    if (auto* jackPort = port.exchange (nullptr); jackPort != nullptr && client.isRunning())
        jack_port_unregister (client.getHandle(), jackPort);
}

//==============================================================================
void JackMidiPort::waitForIncoming() noexcept
{
    sem_wait (&arrived);
}

void JackMidiPort::wakeReader() noexcept
{
    sem_post (&arrived);
}

size_t JackMidiPort::peekReceived (uint8_t* bytes) const noexcept
{
    return ring.peek (bytes);
}

void JackMidiPort::popReceived() noexcept
{
    ring.pop();
}

//==============================================================================
void JackMidiPort::process (uint32_t frames) noexcept
{
    auto* jackPort = port.load();

    if (jackPort == nullptr)
        return;

    uint8_t bytes[MidiMessageRing::maxMessageSize];
    auto* buffer = jack_port_get_buffer (jackPort, frames);
    const auto cycle = cyclesServed.fetch_add (1) + 1;

    if (isOutputPort)
    {
        jack_midi_clear_buffer (buffer);

        // All at the cycle's first frame, in order; what does not fit waits for the next cycle.
        // The cycle is compared after the peek: a message sent after a new connection was made
        // finds that connection's cycle in place.
        for (size_t size; (size = ring.peek (bytes)) > 0 && cycle >= drainFromCycle.load(); ring.pop())
            if (jack_midi_event_write (buffer, 0, bytes, size) != 0)
                break;
    }
    else
    {
        const auto count = jack_midi_get_event_count (buffer);

        for (uint32_t i = 0; i < count; ++i)
        {
            jack_midi_event_t event;

            if (jack_midi_event_get (&event, buffer, i) == 0 && ! ring.push (event.buffer, event.size))
                dropped.fetch_add (1);
        }

        if (count > 0)
            sem_post (&arrived);
    }
}

} // namespace glim
