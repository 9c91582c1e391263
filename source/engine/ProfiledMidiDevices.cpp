#include "engine/ProfiledMidiDevices.h"

#include "core/LogLine.h"

namespace glim
{

/** Sends each classic message as the profile's messages, one after the other. */
class ProfiledMidiDevices::TranslatingOutput : public MidiDevices::Output
{
public:
    TranslatingOutput (MidiDevices::Output& outputToUse, const LaunchpadProfile& profileToUse)
        : output (outputToUse)
        , profile (profileToUse)
    {
        // A darkening is the longest translation of one message.
        messages.reserve (darkeningSequence (profile).size());
    }

    bool sendMessageNow (const juce::MidiMessage& message) override
    {
        const auto* data = message.getRawData();
        const auto size = (size_t) message.getRawDataSize();
        const bool isReset = isClassicReset (data, size);

        messages.clear();
        translateClassicMessage (profile, data, size,
                                 hasEntered ? ClassicReset::darken : ClassicReset::takeOver, messages);

        for (const auto& bytes : messages)
            if (! output.sendMessageNow (juce::MidiMessage (bytes.data(), (int) bytes.size())))
                return false;

        // Only a reset that went out counts as the takeover's.
        if (isReset)
            hasEntered = true;

        return true;
    }

private:
    MidiDevices::Output& output;
    const LaunchpadProfile& profile;
    std::vector<MidiBytes> messages;
    bool hasEntered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TranslatingOutput)
};

ProfiledMidiDevices::ProfiledMidiDevices (MidiDevices& devicesToWrap)
    : devices (devicesToWrap)
    , profile (&launchpadProfiles().back())
{
}

ProfiledMidiDevices::~ProfiledMidiDevices() = default;

juce::String ProfiledMidiDevices::nameOf (const juce::String& identifier)
{
    for (const auto& info : devices.getOutputDevices())
        if (info.identifier == identifier)
            return info.name;

    return {};
}

void ProfiledMidiDevices::reopenLaunchpadOutput()
{
    devices.reopenLaunchpadOutput();

    // The new handle may sit where the old one was: forget the old one by more than its address.
    chosenOutput = nullptr;
    chosenIdentifier.clear();
    translatingOutput.reset();
}

MidiDevices::Output* ProfiledMidiDevices::getLaunchpadOutput()
{
    auto* output = devices.getLaunchpadOutput();
    const auto identifier = output != nullptr ? devices.getLaunchpadOutputIdentifier() : juce::String();

    if (output != chosenOutput || identifier != chosenIdentifier)
    {
        // A new choice: a fresh profile, and a takeover still to come.
        chosenOutput = output;
        chosenIdentifier = identifier;
        translatingOutput.reset();
        isRefused = false;
        profile = &launchpadProfiles().back();

        if (output != nullptr)
        {
            const auto name = nameOf (identifier);
            profile = &profileForOutputName (name.toStdString());

            if (isDawPortName (*profile, name.toStdString()))
            {
                isRefused = true;
                appLog ("WARNING: \"" + name + "\" is the DAW port of a " + juce::String (profile->name)
                        + ", which lights nothing there: choose \""
                        + juce::String (lightingPortName (name.toStdString())) + "\" instead");
            }
            else if (! profile->isClassic())
            {
                translatingOutput = std::make_unique<TranslatingOutput> (*output, *profile);
            }
        }
    }

    if (output == nullptr || isRefused)
        return nullptr;

    return translatingOutput != nullptr ? translatingOutput.get() : output;
}

} // namespace glim
