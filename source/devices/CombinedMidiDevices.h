#pragma once

#include "devices/JackMidiDevices.h"

#include <juce_data_structures/juce_data_structures.h>

namespace glim
{

/**
    The app's MIDI devices: the system's (JUCE's) devices first, then the JACK ports. A device is
    opened by whichever side lists its identifier; an identifier the system does not list is
    taken for a JACK port.

    The Launchpad output is the system's default output or a JACK port, never both. The system
    side stores its choice with the audio setup; a JACK choice is kept in the settings under
    jackLaunchpadPortKey (the full JACK name) and restored at construction, which notifies the
    listeners as any choice does. Listeners of either side's change and device list notifications
    are notified once per notification, synchronously on the message thread.

    A Launchpad output a user names (the command line) may not be there yet: it is chosen when it
    appears, on whichever side lists it first, by one rule (a system output by name or
    identifier, a JACK port by its full name).

    Runs on the message thread; handles follow the rules of the side that opened them.
*/
class CombinedMidiDevices : public MidiDevices, private juce::ChangeListener
{
public:
    static constexpr const char* jackLaunchpadPortKey = "jackLaunchpadPort";

    /** What a named Launchpad output that is not there waits for. */
    enum class AwaitedLaunchpad
    {
        none,                  // it was there, and is chosen
        systemOutput,          // a system output of that name or identifier
        systemOutputOrJackPort // the same, or the JACK port of that full name
    };

    /** settings may be null: a JACK choice is then not kept. */
    CombinedMidiDevices (MidiDevices& systemDevices, JackMidiDevices& jackDevices,
                         juce::PropertiesFile* settings);
    ~CombinedMidiDevices() override;

    juce::Array<juce::MidiDeviceInfo> getOutputDevices() override;
    juce::Array<juce::MidiDeviceInfo> getInputDevices() override;
    juce::String getLaunchpadOutputIdentifier() override;
    Output* getLaunchpadOutput() override;
    void setLaunchpadOutput (const juce::String& identifier) override;
    void reopenLaunchpadOutput() override;
    void addChangeListener (juce::ChangeListener* listener) override;
    void removeChangeListener (juce::ChangeListener* listener) override;
    void addDeviceListListener (juce::ChangeListener* listener) override;
    void removeDeviceListListener (juce::ChangeListener* listener) override;
    std::unique_ptr<Input> openInput (const juce::String& identifier,
                                      juce::MidiInputCallback& callback) override;
    std::unique_ptr<Output> openOutput (const juce::String& identifier) override;
    TransportCounts getTransportCounts() override;

    /** Chooses the Launchpad output a user named. One that no side lists yet is chosen when it
        appears; a name shaped like a JACK port is meanwhile the JACK side's choice (kept in the
        settings, connected when its port appears), any other leaves no output chosen. Another
        choice ends the wait. */
    AwaitedLaunchpad chooseLaunchpadOutputByName (const juce::String& name);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void choose (const juce::String& identifier);
    void deviceListChanged();

    /** The identifier of the output a user's name matches on either side, or empty. */
    juce::String findOutput (const juce::String& name);

    MidiDevices& system;
    JackMidiDevices& jack;
    juce::PropertiesFile* const settings;
    juce::ChangeBroadcaster changes;
    juce::ChangeBroadcaster deviceListChanges;
    juce::String awaitedLaunchpad;

    /** Hears either side's device list notification. */
    struct DeviceListRelay : public juce::ChangeListener
    {
        explicit DeviceListRelay (CombinedMidiDevices& devices)
            : owner (devices)
        {
        }
        void changeListenerCallback (juce::ChangeBroadcaster*) override { owner.deviceListChanged(); }
        CombinedMidiDevices& owner;
    };

    DeviceListRelay deviceListRelay{ *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CombinedMidiDevices)
};

} // namespace glim
