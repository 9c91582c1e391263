#include "editor/SettingsPanel.h"

#include "editor/Dialogs.h"
#include "editor/Palette.h"

namespace glim
{

SettingsPanel::SettingsPanel (juce::AudioDeviceManager& deviceManager)
    : selector (deviceManager)
{
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (selector);
    setSize (500, 316);
}

SettingsPanel::~SettingsPanel()
{
    setLookAndFeel (nullptr);
}

void SettingsPanel::paint (juce::Graphics& g)
{
    const auto w = getWidth();

    g.fillAll (glim::Palette::paper);

    g.setFont (lookAndFeel.getTextFont (12.0f, 400).withExtraKerningFactor (0.1f));
    g.setColour (glim::Palette::mutedInk);
    g.drawText ("AUDIO SETTINGS", juce::Rectangle<int> (14, 0, w - 28, 36), juce::Justification::centredLeft,
                true);

    g.setColour (glim::Palette::rule);
    g.fillRect (0, 36, w, 1);
}

void SettingsPanel::resized()
{
    selector.setBounds (14, 37, juce::jmax (0, getWidth() - 28), juce::jmax (0, getHeight() - 51));
}

void launchAudioSettingsDialog (juce::AudioDeviceManager& deviceManager)
{
    launchDialog ("Audio Settings", std::make_unique<SettingsPanel> (deviceManager));
}

} // namespace glim
