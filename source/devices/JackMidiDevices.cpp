#include "devices/JackMidiDevices.h"

#include "core/MidiMessageRing.h"
#include "core/LogLine.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <cerrno>
#include <cmath>
#include <optional>
#include <semaphore.h>

#include <thread>

namespace glim
{

/** A port of the client with its ring; the process callback reads it through a slot. */
struct JackMidiDevices::Port
{
    Port (const juce::String& shortNameToUse, const juce::String& targetName, bool isOutputPort)
        : shortName (shortNameToUse)
        , target (targetName)
        , isOutput (isOutputPort)
        , ring (ringBytes)
    {
        sem_init (&arrived, 0, 0);
    }

    ~Port() { sem_destroy (&arrived); }

    // The client's port; null while there is no server. Registered again under the same short
    // name when a server is back.
    std::atomic<jack_port_t*> port{ nullptr };
    const juce::String shortName;
    const juce::String target;
    const bool isOutput;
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
};

//==============================================================================
class JackMidiDevices::JackOutput : public MidiDevices::Output
{
public:
    JackOutput (JackMidiDevices& ownerToUse, std::unique_ptr<Port> portToUse)
        : owner (ownerToUse)
        , port (std::move (portToUse))
    {
    }

    ~JackOutput() override { owner.unregisterPort (*port); }

    bool sendMessageNow (const juce::MidiMessage& message) override
    {
        // Not connected (its peer or the server has gone, or a patchbay undid the connection),
        // or the ring is full.
        if (! owner.isConnected (*port)
            || ! port->ring.push (message.getRawData(), (size_t) message.getRawDataSize()))
            return false;

        port->lastSent.emplace (message);
        port->lateCyclesAtLastSend = owner.client.getLateCycleCount();
        return true;
    }

    JackMidiDevices& owner;
    const std::unique_ptr<Port> port;
};

//==============================================================================
class JackMidiDevices::JackInput : public MidiDevices::Input, private juce::Thread
{
public:
    JackInput (JackMidiDevices& ownerToUse, std::unique_ptr<Port> portToUse,
               juce::MidiInputCallback& callbackToUse)
        : juce::Thread ("JACK MIDI input")
        , owner (ownerToUse)
        , port (std::move (portToUse))
        , callback (callbackToUse)
    {
    }

    ~JackInput() override
    {
        stop();
        owner.droppedByClosedInputs.fetch_add (port->dropped.load());
        owner.unregisterPort (*port);
    }

    void start() override
    {
        if (isThreadRunning())
            return;

        // Like a device opened just now: what arrived before the start is not delivered.
        uint8_t stale[MidiMessageRing::maxMessageSize];
        while (port->ring.peek (stale) > 0)
            port->ring.pop();

        startThread();
    }

    void stop() override
    {
        signalThreadShouldExit();
        sem_post (&port->arrived);
        stopThread (2000);
    }

private:
    void run() override
    {
        uint8_t bytes[MidiMessageRing::maxMessageSize];

        while (! threadShouldExit())
        {
            sem_wait (&port->arrived);

            for (size_t size; ! threadShouldExit() && (size = port->ring.peek (bytes)) > 0;)
            {
                const juce::MidiMessage message (bytes, (int) size,
                                                 juce::Time::getMillisecondCounterHiRes() * 0.001);
                port->ring.pop();
                callback.handleIncomingMidiMessage (nullptr, message);
            }
        }
    }

    JackMidiDevices& owner;
    const std::unique_ptr<Port> port;
    juce::MidiInputCallback& callback;
};

//==============================================================================
JackMidiDevices::JackMidiDevices (JackClient& clientToUse)
    : client (clientToUse)
{
    for (auto& slot : slots)
        slot.store (nullptr);

    client.addListener (this);
    client.addProcessor (*this);
}

JackMidiDevices::~JackMidiDevices()
{
    launchpadOutput.reset();
    client.removeProcessor (*this);
    client.removeListener (this);
}

void JackMidiDevices::jackServerGone()
{
    for (auto* port : openPorts)
    {
        port->port.store (nullptr);
        port->linked.store (false);

        // Nothing drains the rings now; what waited there was meant for a device that is gone.
        if (port->isOutput)
            while (! port->ring.isEmpty())
                port->ring.pop();
    }

    launchpadConnected = false;
    deviceListChanges.sendSynchronousChangeMessage();
}

void JackMidiDevices::jackServerStarted()
{
    // Ports that outlived the server get their place on the new one.
    for (auto* port : openPorts)
        attachPort (*port);

    // A Launchpad chosen while there was no server gets its port now.
    if (launchpadIdentifier.isNotEmpty() && launchpadOutput == nullptr)
        launchpadOutput = makeOutput (launchpadIdentifier);

    launchpadConnected = false;
    jackGraphChanged();
}

MidiDevices::TransportCounts JackMidiDevices::getTransportCounts()
{
    uint64_t dropped = droppedByClosedInputs.load();

    for (auto* port : openPorts)
        if (! port->isOutput)
            dropped += port->dropped.load();

    return { dropped, client.getLateCycleCount() };
}

bool JackMidiDevices::looksLikePortName (const juce::String& identifier)
{
    const auto colon = identifier.indexOfChar (':');
    return colon > 0 && colon < identifier.length() - 1;
}

juce::Array<juce::MidiDeviceInfo> JackMidiDevices::listPorts (unsigned long flags) const
{
    juce::Array<juce::MidiDeviceInfo> result;
    auto* handle = client.getHandle();

    if (handle == nullptr)
        return result;

    const auto ownPrefix = client.getName() + ":";

    if (const char** names = jack_get_ports (handle, nullptr, JACK_DEFAULT_MIDI_TYPE, flags))
    {
        for (auto** name = names; *name != nullptr; ++name)
        {
            const juce::String fullName{ juce::CharPointer_UTF8 (*name) };

            if (! fullName.startsWith (ownPrefix))
                result.add ({ fullName, fullName });
        }

        jack_free (names);
    }

    return result;
}

bool JackMidiDevices::portExists (const juce::String& fullName, unsigned long flags) const
{
    return lists (listPorts (flags), fullName);
}

bool JackMidiDevices::isConnected (const Port& port) const
{
    auto* jackPort = port.port.load();

    if (! client.isRunning() || jackPort == nullptr || ! port.linked.load())
        return false;

    if (jack_port_connected_to (jackPort, port.target.toRawUTF8()) != 0)
        return true;

    // jackd shows a new connection only once the graph has switched, a cycle or two after it was
    // made; after that, a connection the graph does not show was undone (in a patchbay).
    return port.cyclesServed.load() < port.graphShowsFromCycle.load()
           && jack_port_by_name (client.getHandle(), port.target.toRawUTF8()) != nullptr;
}

juce::Array<juce::MidiDeviceInfo> JackMidiDevices::getOutputDevices()
{
    return listPorts (JackPortIsInput);
}

juce::Array<juce::MidiDeviceInfo> JackMidiDevices::getInputDevices()
{
    return listPorts (JackPortIsOutput);
}

//==============================================================================
std::unique_ptr<JackMidiDevices::Port> JackMidiDevices::registerPort (const juce::String& target,
                                                                      bool isOutput)
{
    if (! isRunning())
        return nullptr;

    auto slot = std::find_if (slots.begin(), slots.end(), [] (const auto& s) { return s.load() == nullptr; });

    if (slot == slots.end())
        return nullptr;

    const auto shortName = juce::String (isOutput ? "midi_out_" : "midi_in_") + juce::String (++portCounter);
    auto port = std::make_unique<Port> (shortName, target, isOutput);

    if (! attachPort (*port))
        return nullptr;

    openPorts.push_back (port.get());
    slot->store (port.get());
    return port;
}

bool JackMidiDevices::attachPort (Port& port)
{
    auto* handle = client.getHandle();

    if (handle == nullptr)
        return false;

    auto* jackPort = jack_port_register (handle, port.shortName.toRawUTF8(), JACK_DEFAULT_MIDI_TYPE,
                                         port.isOutput ? JackPortIsOutput : JackPortIsInput, 0);
    port.port.store (jackPort);
    return jackPort != nullptr;
}

void JackMidiDevices::drain (Port& port)
{
    if (! port.isOutput || ! isRunning() || ! waitUntilDrained (port))
        return;

    // A cycle around the last message ran late and may have lost it (PipeWire drops a late
    // cycle's MIDI): it goes once more, so that a device's last word (the reset at quit) arrives.
    if (port.lastSent.has_value() && client.getLateCycleCount() != port.lateCyclesAtLastSend
        && port.ring.push (port.lastSent->getRawData(), (size_t) port.lastSent->getRawDataSize()))
        waitUntilDrained (port);
}

bool JackMidiDevices::waitUntilDrained (const Port& port) const
{
    // A few periods past the cycle that may take the messages (later after a new connection), and
    // never past the limit: a server that stopped answering must not hang the quit.
    const auto periodMs = 1000.0 * client.getBufferSize() / juce::jmax (1.0, client.getSampleRate());
    const auto heldCycles = (double) juce::jmax<int64_t> (0, (int64_t) port.drainFromCycle.load()
                                                                 - (int64_t) port.cyclesServed.load());
    const auto limit =
        juce::jlimit (10.0, (double) drainLimitMilliseconds, (4.0 + heldCycles) * periodMs + 10.0);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    bool emptied = false;
    uint64_t cycleAtEmpty = 0;

    while (juce::Time::getMillisecondCounterHiRes() - start < limit && isRunning())
    {
        if (! emptied && port.ring.isEmpty())
        {
            emptied = true;
            cycleAtEmpty = port.cyclesServed.load();
        }

        // The cycle that took the last message may still be running when the ring shows empty:
        // once two more cycles have begun serving the port, one whole cycle ran after it.
        if (emptied && port.cyclesServed.load() - cycleAtEmpty >= 2)
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return false;
}

void JackMidiDevices::unregisterPort (Port& port)
{
    drain (port);
    openPorts.erase (std::remove (openPorts.begin(), openPorts.end(), &port), openPorts.end());

    for (auto& slot : slots)
        if (slot.load() == &port)
            slot.store (nullptr);

    // A cycle that took the port before the slot was emptied may still be running, also when
    // the server has just gone: the port is freed only after it.
    client.waitForRunningCycle();

    if (auto* jackPort = port.port.exchange (nullptr); jackPort != nullptr && isRunning())
        jack_port_unregister (client.getHandle(), jackPort);
}

JackMidiDevices::Connection JackMidiDevices::connect (Port& port)
{
    auto* jackPort = port.port.load();

    if (! isRunning() || jackPort == nullptr)
    {
        port.linked.store (false);
        return Connection::none;
    }

    if (isConnected (port))
        return Connection::kept;

    const juce::String ours{ juce::CharPointer_UTF8 (jack_port_name (jackPort)) };
    const auto& source = port.isOutput ? ours : port.target;
    const auto& destination = port.isOutput ? port.target : ours;
    const auto result = jack_connect (client.getHandle(), source.toRawUTF8(), destination.toRawUTF8());

    port.linked.store (result == 0 || result == EEXIST);

    if (result != 0)
        return result == EEXIST ? Connection::kept : Connection::none;

    // The cycle serving the port now, if any, and the next may have begun before the connection;
    // and PipeWire carries a new link only once it has settled, some cycles later.
    const auto served = port.cyclesServed.load();
    port.graphShowsFromCycle.store (served + 2 + graphSwitchCycles);
    port.drainFromCycle.store (served + (uint64_t) settleCycles());
    return Connection::made;
}

int JackMidiDevices::settleCycles() const
{
    const auto periodMs = 1000.0 * client.getBufferSize() / juce::jmax (1.0, client.getSampleRate());
    return juce::jmax (2, (int) std::ceil (connectionSettleMilliseconds / juce::jmax (0.1, periodMs)) + 1);
}

std::unique_ptr<JackMidiDevices::JackOutput> JackMidiDevices::makeOutput (const juce::String& target)
{
    if (auto port = registerPort (target, true))
        return std::make_unique<JackOutput> (*this, std::move (port));

    return nullptr;
}

std::unique_ptr<MidiDevices::Input> JackMidiDevices::openInput (const juce::String& identifier,
                                                                juce::MidiInputCallback& callback)
{
    if (! portExists (identifier, JackPortIsOutput))
        return nullptr;

    auto port = registerPort (identifier, false);

    if (port == nullptr)
        return nullptr;

    if (connect (*port) == Connection::none)
    {
        unregisterPort (*port);
        return nullptr;
    }

    return std::make_unique<JackInput> (*this, std::move (port), callback);
}

std::unique_ptr<MidiDevices::Output> JackMidiDevices::openOutput (const juce::String& identifier)
{
    if (! portExists (identifier, JackPortIsInput))
        return nullptr;

    auto output = makeOutput (identifier);

    if (output == nullptr || connect (*output->port) == Connection::none)
        return nullptr;

    return output;
}

//==============================================================================
juce::String JackMidiDevices::getLaunchpadOutputIdentifier()
{
    return launchpadIdentifier;
}

MidiDevices::Output* JackMidiDevices::getLaunchpadOutput()
{
    return launchpadOutput.get();
}

void JackMidiDevices::setLaunchpadOutput (const juce::String& identifier)
{
    if (identifier != launchpadIdentifier)
    {
        launchpadOutput.reset();
        launchpadIdentifier = identifier;

        if (identifier.isNotEmpty())
            launchpadOutput = makeOutput (identifier);

        launchpadConnected =
            launchpadOutput != nullptr && connect (*launchpadOutput->port) != Connection::none;
        launchpadChanges.sendChangeMessage();
        return;
    }

    // The same port again: one that had vanished and is back is taken over as a new device.
    if (identifier.isNotEmpty() && launchpadOutput == nullptr)
        launchpadOutput = makeOutput (identifier);

    if (! connectLaunchpad())
        launchpadChanges.sendChangeMessage();
}

void JackMidiDevices::reopenLaunchpadOutput()
{
    if (launchpadIdentifier.isNotEmpty() && launchpadOutput == nullptr)
        launchpadOutput = makeOutput (launchpadIdentifier);

    // The caller takes the output over itself.
    launchpadConnected = launchpadOutput != nullptr && connect (*launchpadOutput->port) != Connection::none;
}

bool JackMidiDevices::connectLaunchpad()
{
    if (launchpadOutput == nullptr || ! isRunning())
    {
        launchpadConnected = false;
        return false;
    }

    // A connection made now is new to the device even when the port was thought connected: it
    // may have vanished and come back between two updates.
    const auto connection = connect (*launchpadOutput->port);
    launchpadConnected = connection != Connection::none;

    if (connection != Connection::made)
        return false;

    announceLaunchpadReturn();
    return true;
}

void JackMidiDevices::announceLaunchpadReturn()
{
    // Listeners act on a change of the identifier: they see none, then the port again.
    const auto identifier = launchpadIdentifier;
    launchpadIdentifier.clear();
    launchpadChanges.sendSynchronousChangeMessage();
    launchpadIdentifier = identifier;
    launchpadChanges.sendChangeMessage();
}

void JackMidiDevices::addChangeListener (juce::ChangeListener* listener)
{
    launchpadChanges.addChangeListener (listener);
}

void JackMidiDevices::removeChangeListener (juce::ChangeListener* listener)
{
    launchpadChanges.removeChangeListener (listener);
}

void JackMidiDevices::addDeviceListListener (juce::ChangeListener* listener)
{
    deviceListChanges.addChangeListener (listener);
}

void JackMidiDevices::removeDeviceListListener (juce::ChangeListener* listener)
{
    deviceListChanges.removeChangeListener (listener);
}

//==============================================================================
void JackMidiDevices::jackGraphChanged()
{
    // Ports that vanished and came back are connected again; the Launchpad is announced.
    for (auto* port : openPorts)
        if (launchpadOutput == nullptr || port != launchpadOutput->port.get())
            connect (*port);

    connectLaunchpad();
    deviceListChanges.sendSynchronousChangeMessage();
}

void JackMidiDevices::process (uint32_t frames) noexcept
{
    uint8_t bytes[MidiMessageRing::maxMessageSize];

    for (auto& slot : slots)
    {
        auto* port = slot.load();
        auto* jackPort = port != nullptr ? port->port.load() : nullptr;

        if (jackPort == nullptr)
            continue;

        auto* buffer = jack_port_get_buffer (jackPort, frames);
        const auto cycle = port->cyclesServed.fetch_add (1) + 1;

        if (port->isOutput)
        {
            jack_midi_clear_buffer (buffer);

            // All at the cycle's first frame, in order; what does not fit waits for the next cycle.
            // The cycle is compared after the peek: a message sent after a new connection was
            // made finds that connection's cycle in place.
            for (size_t size; (size = port->ring.peek (bytes)) > 0 && cycle >= port->drainFromCycle.load();
                 port->ring.pop())
                if (jack_midi_event_write (buffer, 0, bytes, size) != 0)
                    break;
        }
        else
        {
            const auto count = jack_midi_get_event_count (buffer);

            for (uint32_t i = 0; i < count; ++i)
            {
                jack_midi_event_t event;

                if (jack_midi_event_get (&event, buffer, i) == 0
                    && ! port->ring.push (event.buffer, event.size))
                    port->dropped.fetch_add (1);
            }

            if (count > 0)
                sem_post (&port->arrived);
        }
    }
}

} // namespace glim
