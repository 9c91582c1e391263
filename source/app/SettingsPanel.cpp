#include "app/SettingsPanel.h"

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

    g.fillAll (juce::Colour (0xfff5f3ee));

    g.setFont (lookAndFeel.getTextFont (12.0f, 400).withExtraKerningFactor (0.1f));
    g.setColour (juce::Colour (0xff8a8a82));
    g.drawText ("AUDIO SETTINGS", juce::Rectangle<int> (14, 0, w - 28, 36), juce::Justification::centredLeft,
                true);

    g.setColour (juce::Colour (0xffd4d2c8));
    g.fillRect (0, 36, w, 1);
}

void SettingsPanel::resized()
{
    selector.setBounds (14, 37, juce::jmax (0, getWidth() - 28), juce::jmax (0, getHeight() - 51));
}

void launchAudioSettingsDialog (juce::AudioDeviceManager& deviceManager)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Audio Settings";
    options.dialogBackgroundColour = juce::Colour (0xfff5f3ee);
    options.content.setOwned (new SettingsPanel (deviceManager));
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    options.launchAsync();
}
