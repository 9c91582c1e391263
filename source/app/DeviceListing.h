#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace glim
{

/**
    What `--list-devices` prints: the Launchpad outputs (with the model each would be driven as),
    the DAW ports and the audio devices, one a line, under the names the command line and the
    settings take. Message thread.
*/
class DeviceListing
{
public:
    /** The devices of one audio device type. */
    struct AudioType
    {
        juce::String name;
        juce::StringArray inputs, outputs;
    };

    /** The lines, from lists as the app's device layer gives them. */
    static juce::StringArray makeLines (const juce::Array<juce::MidiDeviceInfo>& outputs,
                                        const juce::Array<juce::MidiDeviceInfo>& inputs,
                                        const std::vector<AudioType>& audioTypes);

    /** The lines for this machine: JUCE's MIDI devices and a JACK server's ports (through a
        short-lived client of its own; no server is started), and JUCE's audio device types. */
    static juce::StringArray listThisMachine();

    /** The names of the audio device types that listThisMachine() goes through, as --audio-device
        takes them. */
    static std::vector<std::string> listAudioTypeNames();
};

} // namespace glim
