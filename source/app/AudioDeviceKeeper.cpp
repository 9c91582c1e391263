#include "app/AudioDeviceKeeper.h"

#include "app/AudioSetupXml.h"
#include "core/LogLine.h"
#include "devices/JackAudioDeviceType.h"

namespace glim
{

namespace
{
struct SavedNames
{
    juce::String type, input, output;
};

SavedNames readSaved (const juce::XmlElement& setup)
{
    const auto both = setup.getStringAttribute (AudioSetupXml::bothDevicesName);

    if (both.isNotEmpty())
        return { setup.getStringAttribute (AudioSetupXml::deviceType), both, both };

    return { setup.getStringAttribute (AudioSetupXml::deviceType),
             setup.getStringAttribute (AudioSetupXml::inputDeviceName),
             setup.getStringAttribute (AudioSetupXml::outputDeviceName) };
}
} // namespace

AudioDeviceKeeper::AudioDeviceKeeper (juce::AudioDeviceManager& deviceManagerToUse, JackClient& jackToUse,
                                      int inputChannelsToUse, int outputChannelsToUse)
    : deviceManager (deviceManagerToUse)
    , jack (jackToUse)
    , inputChannels (inputChannelsToUse)
    , outputChannels (outputChannelsToUse)
{
    jack.addListener (this);
}

AudioDeviceKeeper::~AudioDeviceKeeper()
{
    stopTimer();
    jack.removeListener (this);
}

juce::String AudioDeviceKeeper::describe (const juce::String& type, const juce::String& input,
                                          const juce::String& output)
{
    if (input.isEmpty() && output.isEmpty())
        return {};

    const auto device = input == output || output.isEmpty() ? input.quoted()
                        : input.isEmpty()                   ? output.quoted()
                                                            : input.quoted() + " / " + output.quoted();
    return (type.isNotEmpty() ? type + " " : juce::String()) + device;
}

juce::String AudioDeviceKeeper::describeSaved (const juce::XmlElement& setup)
{
    const auto saved = readSaved (setup);
    return describe (saved.type, saved.input, saved.output);
}

juce::String AudioDeviceKeeper::describeCurrent() const
{
    if (deviceManager.getCurrentAudioDevice() == nullptr)
        return {};

    const auto setup = deviceManager.getAudioDeviceSetup();
    return describe (deviceManager.getCurrentAudioDeviceType(), setup.inputDeviceName,
                     setup.outputDeviceName);
}

bool AudioDeviceKeeper::isSavedDeviceOpen (const juce::XmlElement& setup) const
{
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr || ! device->isOpen())
        return false;

    const auto saved = readSaved (setup);
    const auto current = deviceManager.getAudioDeviceSetup();
    return deviceManager.getCurrentAudioDeviceType() == saved.type
           && (saved.input.isEmpty() || saved.input == current.inputDeviceName)
           && (saved.output.isEmpty() || saved.output == current.outputDeviceName);
}

bool AudioDeviceKeeper::checkOpenedDevice (const juce::String& whose)
{
    const auto saved = deviceManager.createStateXml();

    if (saved == nullptr || describeSaved (*saved).isEmpty() || isSavedDeviceOpen (*saved))
        return true;

    const auto current = describeCurrent();

    // The chosen device is there but would not open (its ports refused, or not all there yet).
    if (current == describeSaved (*saved))
    {
        auto* device = deviceManager.getCurrentAudioDevice();
        const auto error = device != nullptr ? device->getLastError() : juce::String();
        appLog ("WARNING: " + whose + " audio device " + current + " did not open"
                + (error.isNotEmpty() ? ": " + error : juce::String()) + " (the " + whose
                + " choice is kept)");
        return false;
    }

    appLog (
        "WARNING: " + whose + " audio device " + describeSaved (*saved) + " is missing; "
        + (current.isNotEmpty() ? "opened " + current + " instead" : juce::String ("no audio device is open"))
        + " (the " + whose + " choice is kept)");
    return false;
}

bool AudioDeviceKeeper::savedSetupIsJack() const
{
    const auto saved = deviceManager.createStateXml();
    return saved != nullptr && readSaved (*saved).type == JackAudioDeviceType::name;
}

void AudioDeviceKeeper::jackServerGone()
{
    if (! savedSetupIsJack())
        return;

    stopTimer();
    appLog ("Audio device stopped: the JACK server went away");
}

void AudioDeviceKeeper::jackServerStarted()
{
    const auto saved = deviceManager.createStateXml();

    if (saved == nullptr || readSaved (*saved).type != JackAudioDeviceType::name)
        return;

    // A JACK device that stayed open has its ports on the new server already.
    if (isSavedDeviceOpen (*saved))
    {
        appLog ("Audio device reopened: " + describeSaved (*saved));
        return;
    }

    // A server that is back may still be bringing its clients up.
    attemptsLeft = reopenAttempts;
    startTimer (reopenRetryMilliseconds);
}

bool AudioDeviceKeeper::reopen (const juce::XmlElement& chosen)
{
    // The JACK device type lists the server's clients when asked; a new server has new ones.
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type->getTypeName() == JackAudioDeviceType::name)
            type->scanForDevices();

    deviceManager.closeAudioDevice();
    deviceManager.initialise (inputChannels, outputChannels, &chosen, true);
    return isSavedDeviceOpen (chosen);
}

void AudioDeviceKeeper::timerCallback()
{
    stopTimer();
    const auto saved = deviceManager.createStateXml();

    if (saved == nullptr || ! jack.isRunning())
        return;

    if (reopen (*saved))
    {
        appLog ("Audio device reopened: " + describeSaved (*saved));
        return;
    }

    if (--attemptsLeft > 0)
        startTimer (reopenRetryMilliseconds);
    else
        checkOpenedDevice();
}

} // namespace glim
