/*
 * Builds the --list-devices text. makeLines turns MIDI outputs, MIDI inputs and audio device types
 * into lines: outputs first, then DAW ports, then audio devices. listThisMachine gathers those
 * lists through a short-lived JACK client and a local AudioDeviceManager with the app's JACK type
 * added, and appends a hint when no JACK server answered. listAudioTypeNames gives the names
 * --audio-device is checked against, without scanning or opening a client.
 */
#include "app/DeviceListing.h"

#include "core/LaunchpadProfile.h"
#include "core/ProductInfo.h"
#include "devices/CombinedMidiDevices.h"
#include "devices/JackAudioDeviceType.h"
#include "devices/JackMidiDevices.h"
#include "devices/JuceMidiDevices.h"

namespace glim
{

juce::StringArray DeviceListing::makeLines (const juce::Array<juce::MidiDeviceInfo>& outputs,
                                            const juce::Array<juce::MidiDeviceInfo>& inputs,
                                            const std::vector<AudioType>& audioTypes)
{
    juce::StringArray lines;

    for (const auto& output : outputs)
    {
        // When isDawPortName holds for the output's name, the line also names lightingPortName's
        // result as the port to choose.
        const auto& profile = profileForOutputName (output.name.toStdString());
        auto line = "Launchpad output: " + output.name + " (driven as " + juce::String (profile.name);

        if (isDawPortName (profile, output.name.toStdString()))
            line << "; its DAW port: choose " << juce::String (lightingPortName (output.name.toStdString()));

        lines.add (line + ")");
    }

    for (const auto& input : inputs)
        lines.add ("DAW port: " + input.name);

    for (const auto& type : audioTypes)
    {
        juce::StringArray names (type.inputs);
        // mergeArray adds only outputs not already among the inputs, so a device that does both
        // shows once. For example, inputs {A} and outputs {A, B} give "A (input and output)" and
        // "B (output)".
        names.mergeArray (type.outputs);

        for (const auto& name : names)
        {
            const bool isInput = type.inputs.contains (name), isOutput = type.outputs.contains (name);
            lines.add ("Audio device: " + type.name + ":" + name + " ("
                       + (isInput && isOutput ? "input and output"
                          : isInput           ? "input"
                                              : "output")
                       + ")");
        }
    }

    return lines;
}

juce::StringArray DeviceListing::listThisMachine()
{
    // A short-lived client of its own: the running app's may be there too.
    JackClient jack ("Glimmerbar devices");
    juce::AudioDeviceManager audio;
    JackAudioDeviceType::addAppTypes (audio, jack);
    std::vector<AudioType> audioTypes;

    for (auto* type : audio.getAvailableDeviceTypes())
    {
        // getDeviceNames reports only what the last scan found, so the scan comes first; true asks
        // for inputs, false for outputs.
        type->scanForDevices();
        audioTypes.push_back (
            { type->getTypeName(), type->getDeviceNames (true), type->getDeviceNames (false) });
    }

    JuceMidiDevices juceDevices (audio);
    JackMidiDevices jackDevices (jack);
    CombinedMidiDevices devices (juceDevices, jackDevices, nullptr);
    auto lines = makeLines (devices.getOutputDevices(), devices.getInputDevices(), audioTypes);

    if (! jack.isRunning())
        if (const auto hint = JackClient::describeUnreachedPipeWire (ProductInfo::name); hint.isNotEmpty())
            lines.add (hint);

    return lines;
}

std::vector<std::string> DeviceListing::listAudioTypeNames()
{
    // JUCE's own types (the system's), then the app's JACK type, as the app has them; no client
    // is opened for a name.
    juce::AudioDeviceManager audio;
    std::vector<std::string> names;

    for (auto* type : audio.getAvailableDeviceTypes())
        names.push_back (type->getTypeName().toStdString());

    names.push_back (JackAudioDeviceType::name);
    return names;
}

} // namespace glim
