#include "devices/JackMidiDevices.h"

#include "core/JackMidiRing.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <cerrno>
#include <semaphore.h>

#include <thread>

namespace glim
{

namespace
{
// libjack reports a missing server on stderr; the lists being empty says the same.
void ignoreJackMessage (const char*) {}
} // namespace

/** A port of the client with its ring; the process callback reads it through a slot. */
struct JackMidiDevices::Port
{
    Port (jack_port_t* portToUse, const juce::String& targetName, bool isOutputPort)
        : port (portToUse)
        , target (targetName)
        , isOutput (isOutputPort)
        , ring (ringBytes)
    {
        sem_init (&arrived, 0, 0);
    }

    ~Port() { sem_destroy (&arrived); }

    jack_port_t* const port;
    const juce::String target;
    const bool isOutput;
    JackMidiRing ring;

    // Posted by the process callback when an input received something (sem_post never blocks).
    sem_t arrived;
    std::atomic<uint32_t> dropped{ 0 };

    // Set when the connection to the target was made, cleared when making it failed; the graph
    // itself shows a new connection only a cycle later.
    std::atomic<bool> linked{ false };

    // An output's ring is drained only from the first cycle that began after its connection was
    // made: what a cycle still on the old graph writes to the port reaches nobody.
    std::atomic<uint64_t> cyclesServed{ 0 };
    std::atomic<uint64_t> drainFromCycle{ 0 };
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

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        if (owner.serverGone.load() || ! port->linked.load()
            || jack_port_by_name (owner.client, port->target.toRawUTF8()) == nullptr)
            throw std::runtime_error ("JACK port not connected: " + port->target.toStdString());

        if (! port->ring.push (message.getRawData(), (size_t) message.getRawDataSize()))
            throw std::runtime_error ("JACK MIDI ring full: " + port->target.toStdString());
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
        owner.unregisterPort (*port);
    }

    void start() override
    {
        if (isThreadRunning())
            return;

        // Like a device opened just now: what arrived before the start is not delivered.
        uint8_t stale[JackMidiRing::maxMessageSize];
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
        uint8_t bytes[JackMidiRing::maxMessageSize];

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
JackMidiDevices::JackMidiDevices (const juce::String& clientName)
    : requestedName (clientName)
{
    for (auto& slot : slots)
        slot.store (nullptr);

    jack_set_error_function (ignoreJackMessage);
    jack_set_info_function (ignoreJackMessage);

    if (! openClient())
        startTimer (serverRetryMilliseconds);
}

bool JackMidiDevices::openClient()
{
    jack_status_t status{};
    client = jack_client_open (requestedName.toRawUTF8(), JackNoStartServer, &status);

    if (client == nullptr)
        return false;

    clientPrefix = juce::String (juce::CharPointer_UTF8 (jack_get_client_name (client))) + ":";
    jack_set_process_callback (client, processCallback, this);
    jack_set_port_registration_callback (client, portRegistrationCallback, this);
    jack_on_shutdown (client, shutdownCallback, this);

    if (jack_activate (client) != 0)
    {
        jack_client_close (client);
        client = nullptr;
        clientPrefix.clear();
        return false;
    }

    return true;
}

void JackMidiDevices::timerCallback()
{
    if (! openClient())
        return;

    stopTimer();

    // A Launchpad chosen while there was no server gets its port now.
    if (launchpadIdentifier.isNotEmpty() && launchpadOutput == nullptr)
    {
        launchpadOutput = makeOutput (launchpadIdentifier);
        launchpadWasConnected = false;
    }

    handleAsyncUpdate();
}

JackMidiDevices::~JackMidiDevices()
{
    stopTimer();
    cancelPendingUpdate();
    launchpadOutput.reset();

    if (client != nullptr)
    {
        if (! serverGone.load())
            jack_deactivate (client);

        jack_client_close (client);
    }
}

bool JackMidiDevices::isRunning() const noexcept
{
    return client != nullptr && ! serverGone.load();
}

juce::String JackMidiDevices::getClientName() const
{
    return clientPrefix.dropLastCharacters (1);
}

bool JackMidiDevices::looksLikePortName (const juce::String& identifier)
{
    const auto colon = identifier.indexOfChar (':');
    return colon > 0 && colon < identifier.length() - 1;
}

juce::Array<juce::MidiDeviceInfo> JackMidiDevices::listPorts (unsigned long flags) const
{
    juce::Array<juce::MidiDeviceInfo> result;

    if (! isRunning())
        return result;

    if (const char** names = jack_get_ports (client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags))
    {
        for (auto** name = names; *name != nullptr; ++name)
        {
            const juce::String fullName{ juce::CharPointer_UTF8 (*name) };

            if (! fullName.startsWith (clientPrefix))
                result.add ({ fullName, fullName });
        }

        jack_free (names);
    }

    return result;
}

bool JackMidiDevices::portExists (const juce::String& fullName, unsigned long flags) const
{
    for (const auto& info : listPorts (flags))
        if (info.identifier == fullName)
            return true;

    return false;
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
    auto* jackPort = jack_port_register (client, shortName.toRawUTF8(), JACK_DEFAULT_MIDI_TYPE,
                                         isOutput ? JackPortIsOutput : JackPortIsInput, 0);

    if (jackPort == nullptr)
        return nullptr;

    auto port = std::make_unique<Port> (jackPort, target, isOutput);
    openPorts.push_back (port.get());
    slot->store (port.get());
    return port;
}

void JackMidiDevices::unregisterPort (Port& port)
{
    openPorts.erase (std::remove (openPorts.begin(), openPorts.end(), &port), openPorts.end());

    for (auto& slot : slots)
        if (slot.load() == &port)
            slot.store (nullptr);

    // A process cycle that took the port before the slot was emptied ends within one period.
    for (int i = 0; i < 2000 && processing.load() && ! serverGone.load(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    if (! serverGone.load())
        jack_port_unregister (client, port.port);
}

bool JackMidiDevices::connect (Port& port)
{
    if (! isRunning())
    {
        port.linked.store (false);
        return false;
    }

    const juce::String ours{ juce::CharPointer_UTF8 (jack_port_name (port.port)) };
    const auto& source = port.isOutput ? ours : port.target;
    const auto& destination = port.isOutput ? port.target : ours;
    const auto result = jack_connect (client, source.toRawUTF8(), destination.toRawUTF8());

    // The cycle serving the port now, if any, and the next may have begun before the connection.
    if (result == 0)
        port.drainFromCycle.store (port.cyclesServed.load() + 2);

    port.linked.store (result == 0 || result == EEXIST);
    return port.linked.load();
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

    if (! connect (*port))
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

    if (output == nullptr || ! connect (*output->port))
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

        launchpadWasConnected = launchpadOutput != nullptr && connect (*launchpadOutput->port);
        launchpadChanges.sendChangeMessage();
        return;
    }

    // The same port again: one that had vanished and is back is taken over as a new device.
    if (identifier.isNotEmpty() && launchpadOutput == nullptr)
        launchpadOutput = makeOutput (identifier);

    const bool wasConnected = launchpadWasConnected;
    launchpadWasConnected = launchpadOutput != nullptr && connect (*launchpadOutput->port);

    if (launchpadWasConnected && ! wasConnected)
        announceLaunchpadReturn();
    else
        launchpadChanges.sendChangeMessage();
}

void JackMidiDevices::reopenLaunchpadOutput()
{
    if (launchpadIdentifier.isNotEmpty() && launchpadOutput == nullptr)
        launchpadOutput = makeOutput (launchpadIdentifier);

    launchpadWasConnected = launchpadOutput != nullptr && connect (*launchpadOutput->port);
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
void JackMidiDevices::handleAsyncUpdate()
{
    // Ports that vanished and came back are connected again; the Launchpad is announced.
    for (auto* port : openPorts)
        if (launchpadOutput == nullptr || port != launchpadOutput->port.get())
            connect (*port);

    if (launchpadOutput != nullptr && isRunning())
    {
        const bool wasConnected = launchpadWasConnected;
        launchpadWasConnected = connect (*launchpadOutput->port);

        if (launchpadWasConnected && ! wasConnected)
            announceLaunchpadReturn();
    }

    deviceListChanges.sendSynchronousChangeMessage();
}

int JackMidiDevices::processCallback (uint32_t frames, void* context) noexcept
{
    auto& self = *static_cast<JackMidiDevices*> (context);
    self.processing.store (true);

    uint8_t bytes[JackMidiRing::maxMessageSize];

    for (auto& slot : self.slots)
    {
        auto* port = slot.load();

        if (port == nullptr)
            continue;

        auto* buffer = jack_port_get_buffer (port->port, frames);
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

    self.processing.store (false);
    return 0;
}

void JackMidiDevices::portRegistrationCallback (uint32_t, int, void* context)
{
    static_cast<JackMidiDevices*> (context)->triggerAsyncUpdate();
}

void JackMidiDevices::shutdownCallback (void* context)
{
    auto& self = *static_cast<JackMidiDevices*> (context);
    self.serverGone.store (true);
    self.triggerAsyncUpdate();
}

} // namespace glim
