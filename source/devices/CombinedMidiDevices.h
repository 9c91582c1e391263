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

    Runs on the message thread; handles follow the rules of the side that opened them.
*/
class CombinedMidiDevices : public MidiDevices, private juce::ChangeListener
{
public:
    static constexpr const char* jackLaunchpadPortKey = "jackLaunchpadPort";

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

private:
    static bool lists (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    MidiDevices& system;
    JackMidiDevices& jack;
    juce::PropertiesFile* const settings;
    juce::ChangeBroadcaster changes;
    juce::ChangeBroadcaster deviceListChanges;

    /** Forwards either side's device list notification. */
    struct DeviceListRelay : public juce::ChangeListener
    {
        explicit DeviceListRelay (juce::ChangeBroadcaster& target)
            : broadcaster (target)
        {
        }
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            broadcaster.sendSynchronousChangeMessage();
        }
        juce::ChangeBroadcaster& broadcaster;
    };

    DeviceListRelay deviceListRelay{ deviceListChanges };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CombinedMidiDevices)
};

} // namespace glim
