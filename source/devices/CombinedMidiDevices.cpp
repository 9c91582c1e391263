/*
 * Presents the system and JACK MIDI devices as one MidiDevices: device lists are concatenated, and
 * a device is opened by the side whose list holds its identifier. The Launchpad output is the JACK
 * side's whenever that side has a non-empty choice, otherwise the system side's. Device list
 * notifications pass through deviceListChanged, which completes a pending named Launchpad choice
 * before passing them on. choose is where a choice switches sides and is written to the settings.
 */
#include "devices/CombinedMidiDevices.h"

namespace glim
{

CombinedMidiDevices::CombinedMidiDevices (MidiDevices& systemDevices, JackMidiDevices& jackDevices,
                                          juce::PropertiesFile* settingsToUse)
    : system (systemDevices)
    , jack (jackDevices)
    , settings (settingsToUse)
{
    system.addChangeListener (this);
    jack.addChangeListener (this);
    system.addDeviceListListener (&deviceListRelay);
    jack.addDeviceListListener (&deviceListRelay);

    // A saved JACK port goes straight to the JACK side rather than through choose, so nothing is
    // written back to the settings.
    const auto saved = settings != nullptr ? settings->getValue (jackLaunchpadPortKey) : juce::String();

    if (saved.isNotEmpty())
        jack.setLaunchpadOutput (saved);
}

CombinedMidiDevices::~CombinedMidiDevices()
{
    jack.removeDeviceListListener (&deviceListRelay);
    system.removeDeviceListListener (&deviceListRelay);
    jack.removeChangeListener (this);
    system.removeChangeListener (this);
}

juce::Array<juce::MidiDeviceInfo> CombinedMidiDevices::getOutputDevices()
{
    auto devices = system.getOutputDevices();
    devices.addArray (jack.getOutputDevices());
    return devices;
}

juce::Array<juce::MidiDeviceInfo> CombinedMidiDevices::getInputDevices()
{
    auto devices = system.getInputDevices();
    devices.addArray (jack.getInputDevices());
    return devices;
}

juce::String CombinedMidiDevices::getLaunchpadOutputIdentifier()
{
    const auto jackChoice = jack.getLaunchpadOutputIdentifier();
    return jackChoice.isNotEmpty() ? jackChoice : system.getLaunchpadOutputIdentifier();
}

MidiDevices::Output* CombinedMidiDevices::getLaunchpadOutput()
{
    return jack.getLaunchpadOutputIdentifier().isNotEmpty() ? jack.getLaunchpadOutput()
                                                            : system.getLaunchpadOutput();
}

void CombinedMidiDevices::reopenLaunchpadOutput()
{
    if (jack.getLaunchpadOutputIdentifier().isNotEmpty())
        jack.reopenLaunchpadOutput();
    else
        system.reopenLaunchpadOutput();
}

void CombinedMidiDevices::setLaunchpadOutput (const juce::String& identifier)
{
    awaitedLaunchpad.clear();
    choose (identifier);
}

CombinedMidiDevices::AwaitedLaunchpad
    CombinedMidiDevices::chooseLaunchpadOutputByName (const juce::String& name)
{
    // An empty name, or one that either side lists, is chosen at once. An empty name reaches
    // choose as an empty identifier, which clears both sides and the saved port.
    const auto identifier = findOutput (name);

    if (name.isEmpty() || identifier.isNotEmpty())
    {
        setLaunchpadOutput (identifier);
        return AwaitedLaunchpad::none;
    }

    // The wait is stored after setLaunchpadOutput, because that call clears awaitedLaunchpad.
    // Meanwhile a JACK-shaped name becomes the JACK choice, so its port connects when it appears.
    const bool mayBeJackPort = JackMidiDevices::looksLikePortName (name);
    setLaunchpadOutput (mayBeJackPort ? name : juce::String());
    awaitedLaunchpad = name;
    return mayBeJackPort ? AwaitedLaunchpad::systemOutputOrJackPort : AwaitedLaunchpad::systemOutput;
}

juce::String CombinedMidiDevices::findOutput (const juce::String& name)
{
    // A system output matches by name or identifier and yields its identifier. On the JACK side,
    // the name itself is returned when the JACK list holds it.
    for (const auto& device : system.getOutputDevices())
        if (device.name == name || device.identifier == name)
            return device.identifier;

    return lists (jack.getOutputDevices(), name) ? name : juce::String();
}

void CombinedMidiDevices::deviceListChanged()
{
    // The awaited output is chosen before the others hear of the new list, so that they see
    // the new list and the choice together.
    if (awaitedLaunchpad.isNotEmpty())
    {
        if (const auto identifier = findOutput (awaitedLaunchpad); identifier.isNotEmpty())
        {
            awaitedLaunchpad.clear();

            // Skipped when this output is already the choice, as for a JACK-shaped name set
            // meanwhile, so the sides and settings are not set again.
            if (identifier != getLaunchpadOutputIdentifier())
                choose (identifier);
        }
    }

    deviceListChanges.sendSynchronousChangeMessage();
}

void CombinedMidiDevices::choose (const juce::String& identifier)
{
    // Any identifier the system does not list counts as JACK. An empty identifier goes to the
    // system side, so both sides end with no choice.
    const bool isJack = identifier.isNotEmpty() && ! lists (system.getOutputDevices(), identifier);

    // The side not chosen lets go first, so that no notification shows both choices.
    if (isJack)
    {
        system.setLaunchpadOutput ({});
        jack.setLaunchpadOutput (identifier);
    }
    else
    {
        jack.setLaunchpadOutput ({});
        system.setLaunchpadOutput (identifier);
    }

    // The settings key exists only while a JACK port is chosen, so the constructor restores a JACK
    // choice and nothing else.
    if (settings != nullptr)
    {
        if (isJack)
            settings->setValue (jackLaunchpadPortKey, identifier);
        else
            settings->removeValue (jackLaunchpadPortKey);

        settings->saveIfNeeded();
    }
}

void CombinedMidiDevices::addChangeListener (juce::ChangeListener* listener)
{
    changes.addChangeListener (listener);
}

void CombinedMidiDevices::removeChangeListener (juce::ChangeListener* listener)
{
    changes.removeChangeListener (listener);
}

void CombinedMidiDevices::addDeviceListListener (juce::ChangeListener* listener)
{
    deviceListChanges.addChangeListener (listener);
}

void CombinedMidiDevices::removeDeviceListListener (juce::ChangeListener* listener)
{
    deviceListChanges.removeChangeListener (listener);
}

void CombinedMidiDevices::changeListenerCallback (juce::ChangeBroadcaster*)
{
    changes.sendSynchronousChangeMessage();
}

std::unique_ptr<MidiDevices::Input> CombinedMidiDevices::openInput (const juce::String& identifier,
                                                                    juce::MidiInputCallback& callback)
{
    // Same routing as choose: anything the system does not list, even an identifier neither side
    // lists, is handed to the JACK side.
    if (lists (system.getInputDevices(), identifier))
        return system.openInput (identifier, callback);

    return jack.openInput (identifier, callback);
}

std::unique_ptr<MidiDevices::Output> CombinedMidiDevices::openOutput (const juce::String& identifier)
{
    if (lists (system.getOutputDevices(), identifier))
        return system.openOutput (identifier);

    return jack.openOutput (identifier);
}

MidiDevices::TransportCounts CombinedMidiDevices::getTransportCounts()
{
    const auto systemCounts = system.getTransportCounts();
    const auto jackCounts = jack.getTransportCounts();
    return { systemCounts.droppedIncoming + jackCounts.droppedIncoming,
             systemCounts.lateCycles + jackCounts.lateCycles };
}

} // namespace glim
