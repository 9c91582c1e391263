#pragma once

#include "core/LaunchpadProfile.h"
#include "devices/MidiDevices.h"

#include <memory>
#include <vector>

namespace glim
{

/**
    The MIDI devices as the Launchpad engine sees them: the same devices, except that the Launchpad
    output speaks the chosen model's language. The engine keeps producing the classic Launchpad's
    messages; the name of the chosen output picks a profile, and the output translates each message
    with it. For the classic profile the device's own output is handed out, untouched.

    The first reset the translating output carries is the takeover's, and becomes the model's enter
    message; every later reset (editor closed, shut-down) darkens every pad and button and hands the
    device back. A model's DAW port lights nothing: it is refused with a warning naming the port to
    choose instead, and the engine sees no Launchpad output.

    Message thread only, like the engine.
*/
class ProfiledMidiDevices : public MidiDevices
{
public:
    explicit ProfiledMidiDevices (MidiDevices& devicesToWrap);
    ~ProfiledMidiDevices() override;

    /** The profile of the output handed out last; the classic one when there is none. */
    const LaunchpadProfile& getProfile() const noexcept { return *profile; }

    Output* getLaunchpadOutput() override;

    juce::Array<juce::MidiDeviceInfo> getOutputDevices() override { return devices.getOutputDevices(); }
    juce::Array<juce::MidiDeviceInfo> getInputDevices() override { return devices.getInputDevices(); }
    juce::String getLaunchpadOutputIdentifier() override { return devices.getLaunchpadOutputIdentifier(); }
    void setLaunchpadOutput (const juce::String& identifier) override
    {
        devices.setLaunchpadOutput (identifier);
    }

    /** The reopened output counts as a new choice: a fresh translation that takes the device over. */
    void reopenLaunchpadOutput() override;
    void addChangeListener (juce::ChangeListener* listener) override { devices.addChangeListener (listener); }
    void removeChangeListener (juce::ChangeListener* listener) override
    {
        devices.removeChangeListener (listener);
    }
    void addDeviceListListener (juce::ChangeListener* listener) override
    {
        devices.addDeviceListListener (listener);
    }
    void removeDeviceListListener (juce::ChangeListener* listener) override
    {
        devices.removeDeviceListListener (listener);
    }
    std::unique_ptr<Input> openInput (const juce::String& identifier,
                                      juce::MidiInputCallback& callback) override
    {
        return devices.openInput (identifier, callback);
    }
    std::unique_ptr<Output> openOutput (const juce::String& identifier) override
    {
        return devices.openOutput (identifier);
    }
    TransportCounts getTransportCounts() override { return devices.getTransportCounts(); }

private:
    class TranslatingOutput;

    juce::String nameOf (const juce::String& identifier);

    MidiDevices& devices;
    const LaunchpadProfile* profile;

    // The device output and identifier the current choice was made for.
    Output* chosenOutput = nullptr;
    juce::String chosenIdentifier;
    bool isRefused = false;
    std::unique_ptr<TranslatingOutput> translatingOutput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProfiledMidiDevices)
};

} // namespace glim
