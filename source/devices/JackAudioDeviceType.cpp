/*
 * Lists the other clients of the JACK server that have audio ports as devices on the app's shared
 * client, and builds a JackAudioDevice for a chosen pair of them. scanForDevices fills the two
 * name lists that getDeviceNames, getIndexOfDevice and createDevice read, so it must run before
 * they can find anything. With no server running, the lists stay empty and no device is created.
 */
#include "devices/JackAudioDeviceType.h"

#include "devices/JackAudioDevice.h"

#include <jack/jack.h>

namespace glim
{

JackAudioDeviceType::JackAudioDeviceType (JackClient& clientToUse)
    : juce::AudioIODeviceType (name)
    , client (clientToUse)
{
}

void JackAudioDeviceType::addAppTypes (juce::AudioDeviceManager& deviceManager, JackClient& client)
{
    deviceManager.addAudioDeviceType (
        std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_ALSA()));
    deviceManager.addAudioDeviceType (std::make_unique<JackAudioDeviceType> (client));
}

void JackAudioDeviceType::scanForDevices()
{
    // Both lists are cleared before the server check, so a scan without a server leaves no stale
    // names behind.
    inputNames.clear();
    outputNames.clear();
    auto* handle = client.getHandle();

    if (handle == nullptr)
        return;

    const auto ownName = client.getName();

    // A client's output ports make it an input device, its input ports an output device.
    for (const auto& [flag, names] :
         { std::pair{ JackPortIsOutput, &inputNames }, std::pair{ JackPortIsInput, &outputNames } })
    {
        // jack_get_ports gives null when no port matches; otherwise it returns a null-terminated
        // array that must go back through jack_free.
        if (const char** ports = jack_get_ports (handle, nullptr, JACK_DEFAULT_AUDIO_TYPE, flag))
        {
            for (auto** port = ports; *port != nullptr; ++port)
            {
                // Full port names are "client:port", so "system:capture_1" gives "system"; a name
                // with no colon stays whole.
                const auto clientName =
                    juce::String (juce::CharPointer_UTF8 (*port)).upToFirstOccurrenceOf (":", false, false);

                // The app's own client is skipped, so the ports its open devices register never
                // list the app as a device of itself.
                if (clientName != ownName)
                    names->addIfNotAlreadyThere (clientName);
            }

            jack_free (ports);
        }
    }
}

juce::StringArray JackAudioDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? inputNames : outputNames;
}

int JackAudioDeviceType::getDefaultDeviceIndex (bool) const
{
    // The first listed name is the default; with an empty list, index 0 names nothing.
    return 0;
}

int JackAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    // Only devices of this class are matched, by the name they were made with; a name missing from
    // the last scan gives -1.
    if (auto* jackDevice = dynamic_cast<JackAudioDevice*> (device))
        return asInput ? inputNames.indexOf (jackDevice->inputName)
                       : outputNames.indexOf (jackDevice->outputName);

    return -1;
}

juce::AudioIODevice* JackAudioDeviceType::createDevice (const juce::String& outputDeviceName,
                                                        const juce::String& inputDeviceName)
{
    // A name missing from the last scan becomes empty, so a device may have inputs only or outputs
    // only. For example, output "system" listed and input "foo" not gives a device with output
    // "system" and no input. If neither name is listed, no device is made.
    if (inputNames.contains (inputDeviceName) || outputNames.contains (outputDeviceName))
        return new JackAudioDevice (
            client, inputNames.contains (inputDeviceName) ? inputDeviceName : juce::String(),
            outputNames.contains (outputDeviceName) ? outputDeviceName : juce::String());

    return nullptr;
}

} // namespace glim
