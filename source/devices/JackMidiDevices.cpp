/*
 * Serves MIDI on the app's JACK client: it lists the other clients' MIDI ports as devices and
 * opens inputs and outputs as ports of the app's own client, connected to a chosen peer port. It
 * is both a listener and a processor of that client. Server events arrive on the message thread
 * and re-attach or reconnect every open port, while process hands each real-time cycle to the port
 * set. One Launchpad output is kept by identifier across the server's absence. Its return is
 * announced on launchpadChanges, and a possible change of the port list is announced on
 * deviceListChanges.
 */
#include "devices/JackMidiDevices.h"

#include "devices/JackMidiInput.h"
#include "devices/JackMidiOutput.h"

#include <jack/jack.h>

namespace glim
{

JackMidiDevices::JackMidiDevices (JackClient& clientToUse)
    : client (clientToUse)
    , ports (clientToUse)
{
    client.addListener (this);
    // This runs in the body, after the port set is built, so no cycle can reach process before it
    // exists.
    client.addProcessor (*this);
}

JackMidiDevices::~JackMidiDevices()
{
    launchpadOutput.reset();
    // removeProcessor returns only once no cycle uses this object, so the members destroyed
    // afterwards are no longer touched by the real-time thread.
    client.removeProcessor (*this);
    client.removeListener (this);
}

void JackMidiDevices::jackServerGone()
{
    // The client's ports vanished with the server, so each open port drops what it held of it.
    for (auto* port : ports.getOpenPorts())
        port->forgetServer();

    // Cleared so that, once a server is back, connectLaunchpad reports the new connection as made
    // and announces it.
    launchpadConnected = false;
    deviceListChanges.sendSynchronousChangeMessage();
}

void JackMidiDevices::jackServerStarted()
{
    // Ports that outlived the server get their place on the new one.
    for (auto* port : ports.getOpenPorts())
        port->attach();

    // A Launchpad chosen while there was no server gets its port now.
    if (launchpadIdentifier.isNotEmpty() && launchpadOutput == nullptr)
        launchpadOutput = makeOutput (launchpadIdentifier);

    // jackGraphChanged then reconnects every port and announces the Launchpad if its connection is
    // made now.
    launchpadConnected = false;
    jackGraphChanged();
}

MidiDevices::TransportCounts JackMidiDevices::getTransportCounts()
{
    return { ports.countDroppedIncoming(), client.getLateCycleCount() };
}

bool JackMidiDevices::looksLikePortName (const juce::String& identifier)
{
    const auto colon = identifier.indexOfChar (':');
    // The colon must have text on both sides. "a:b" passes; ":b" (colon at 0), "a:" (colon at
    // length-1) and a name without a colon (-1) fail.
    return colon > 0 && colon < identifier.length() - 1;
}

// flags picks the direction: JackPortIsInput lists ports that receive, which are output devices to
// the app. The full port name serves as both device name and identifier.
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

            // The client's own ports, named "ownname:…", are left out, so the app never opens
            // itself.
            if (! fullName.startsWith (ownPrefix))
                result.add ({ fullName, fullName });
        }

        jack_free (names);
    }

    return result;
}

bool JackMidiDevices::portExists (const juce::String& fullName, unsigned long flags) const
{
    // This queries the server afresh on each call.
    return lists (listPorts (flags), fullName);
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
std::unique_ptr<JackMidiOutput> JackMidiDevices::makeOutput (const juce::String& target)
{
    // The port is registered here but not connected; each caller connects it itself.
    if (auto port = ports.registerPort (target, true))
        return std::make_unique<JackMidiOutput> (ports, std::move (port));

    return nullptr;
}

std::unique_ptr<MidiDevices::Input> JackMidiDevices::openInput (const juce::String& identifier,
                                                                juce::MidiInputCallback& callback)
{
    // Only a peer output port that exists now is opened.
    if (! portExists (identifier, JackPortIsOutput))
        return nullptr;

    auto port = ports.registerPort (identifier, false);

    if (port == nullptr)
        return nullptr;

    // A port that makes no connection is unregistered again, so no unconnected port stays
    // registered on the client.
    if (port->connect() == JackMidiPort::Connection::none)
    {
        ports.unregisterPort (*port);
        return nullptr;
    }

    return std::make_unique<JackMidiInput> (ports, std::move (port), callback);
}

std::unique_ptr<MidiDevices::Output> JackMidiDevices::openOutput (const juce::String& identifier)
{
    if (! portExists (identifier, JackPortIsInput))
        return nullptr;

    auto output = makeOutput (identifier);

    // An output whose port cannot connect is dropped by returning null.
    if (output == nullptr || output->getPort().connect() == JackMidiPort::Connection::none)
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
    // A new identifier releases the old output and registers a port for the new one; an empty
    // identifier leaves no Launchpad.
    if (identifier != launchpadIdentifier)
    {
        launchpadOutput.reset();
        launchpadIdentifier = identifier;

        if (identifier.isNotEmpty())
            launchpadOutput = makeOutput (identifier);

        launchpadConnected = launchpadOutput != nullptr
                             && launchpadOutput->getPort().connect() != JackMidiPort::Connection::none;
        launchpadChanges.sendChangeMessage();
        return;
    }

    // The same port again: one that had vanished and is back is taken over as a new device.
    if (identifier.isNotEmpty() && launchpadOutput == nullptr)
        launchpadOutput = makeOutput (identifier);

    // When connectLaunchpad makes the connection it announces it itself; otherwise a plain change
    // message is sent.
    if (! connectLaunchpad())
        launchpadChanges.sendChangeMessage();
}

// Unlike setLaunchpadOutput, this sends no change message.
void JackMidiDevices::reopenLaunchpadOutput()
{
    if (launchpadIdentifier.isNotEmpty() && launchpadOutput == nullptr)
        launchpadOutput = makeOutput (launchpadIdentifier);

    // The caller takes the output over itself.
    launchpadConnected =
        launchpadOutput != nullptr && launchpadOutput->getPort().connect() != JackMidiPort::Connection::none;
}

bool JackMidiDevices::connectLaunchpad()
{
    // This returns true only for a connection made by this call; being already connected returns
    // false.
    if (launchpadOutput == nullptr || ! isRunning())
    {
        launchpadConnected = false;
        return false;
    }

    // A connection made now is new to the device even when the port was thought connected: it
    // may have vanished and come back between two updates (or another client linked it first,
    // which the port counts as made too).
    const auto connection = launchpadOutput->getPort().connect();
    launchpadConnected = connection != JackMidiPort::Connection::none;

    if (connection != JackMidiPort::Connection::made)
        return false;

    announceLaunchpadReturn();
    return true;
}

void JackMidiDevices::announceLaunchpadReturn()
{
    // Listeners act on a change of the identifier: they see none, then the port again.
    const auto identifier = launchpadIdentifier;
    // A synchronous message is sent with an empty identifier, then the identifier is restored and
    // an asynchronous message follows, so listeners that compare identifiers see the Launchpad
    // leave and come back.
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
    for (auto* port : ports.getOpenPorts())
        if (launchpadOutput == nullptr || port != &launchpadOutput->getPort())
            port->connect();

    // The Launchpad's port is skipped in the loop above and connected here instead. Had the loop
    // connected it first, the "made" result would be spent and its return would go unannounced.
    connectLaunchpad();
    deviceListChanges.sendSynchronousChangeMessage();
}

void JackMidiDevices::process (uint32_t frames) noexcept
{
    // JACK's real-time thread: the whole cycle is handed to the port set.
    ports.process (frames);
}

} // namespace glim
