#pragma once

#include "devices/MidiDevices.h"

namespace glim
{

/**
    The app's MIDI devices: JUCE's MIDI inputs and outputs, with the Launchpad output being the
    default MIDI output of the device manager, so that it is stored with the audio setup.
*/
class JuceMidiDevices : public MidiDevices
{
public:
    explicit JuceMidiDevices (juce::AudioDeviceManager& deviceManager);
    ~JuceMidiDevices() override;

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
    class JuceOutput;
    class JuceInput;

    juce::AudioDeviceManager& deviceManager;

    // Wraps the device manager's own output, which it may replace at any choice.
    std::unique_ptr<JuceOutput> launchpadOutput;

    // After a reopen: the Launchpad output's own handle (null when it could not be opened), used
    // instead of the device manager's while the choice stays the identifier it was opened for. The
    // device manager keeps its handle when told the identifier it already has.
    std::unique_ptr<juce::MidiOutput> reopenedDevice;
    juce::String reopenedIdentifier;

    juce::ChangeBroadcaster deviceListBroadcaster;
    juce::MidiDeviceListConnection deviceListConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceMidiDevices)
};

} // namespace glim
