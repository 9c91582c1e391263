#pragma once

#include "devices/JackClient.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace glim
{

/**
    The "JACK" audio device type on the app's JACK client, in place of JUCE's own (which opens a
    client of its own for each device): its devices are the server's clients that have audio
    ports, under their client names, as JUCE's type listed them, so saved setups still name them.
    Clients with only MIDI ports are not listed. Message thread.
*/
class JackAudioDeviceType : public juce::AudioIODeviceType
{
public:
    /** The type's name, as saved setups have it. */
    static constexpr const char* name = "JACK";

    explicit JackAudioDeviceType (JackClient& client);

    /** Adds the app's audio device types to a device manager that has none yet, so that JUCE does
        not make its own: the system's (ALSA), then this one, in JUCE's order. (Asking the manager
        for its types would make JUCE's.) */
    static void addAppTypes (juce::AudioDeviceManager& deviceManager, JackClient& client);

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

private:
    JackClient& client;
    juce::StringArray inputNames, outputNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackAudioDeviceType)
};

} // namespace glim
