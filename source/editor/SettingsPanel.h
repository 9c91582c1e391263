#pragma once

#include "editor/CleanDeviceSelector.h"
#include "editor/LookAndFeel_Fernhollow.h"

namespace glim
{

/** The content of the "Audio Settings" dialog: a header over the audio input selector,
    drawn with its own look and feel. */
class SettingsPanel : public juce::Component
{
public:
    explicit SettingsPanel (juce::AudioDeviceManager& deviceManager);
    ~SettingsPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    glim::LookAndFeel_Fernhollow lookAndFeel;
    CleanDeviceSelector selector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};

/** Opens the "Audio Settings" dialog on a new panel, asynchronously; the dialog deletes the panel
    when it closes. Message thread only. */
void launchAudioSettingsDialog (juce::AudioDeviceManager& deviceManager);

} // namespace glim
