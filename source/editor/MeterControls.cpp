#include "editor/MeterControls.h"

#include "core/MeterSettings.h"
#include "editor/EditorLayout.h"
#include "editor/EditorText.h"
#include "processor/AppProcessor.h"

namespace glim
{

namespace
{
constexpr int audioColumnFixedItems =
    EditorLayout::captionHeight + EditorLayout::captionGap + 40 + EditorLayout::controlHeight;
constexpr int minimumBoostGap = 8;
constexpr int monoWidth = 100;
constexpr int monoHeight = 40;
} // namespace

MeterControls::MeterControls (LookAndFeel_Fernhollow& lf, juce::AudioProcessorValueTreeState& parameters)
    : boostKnob (lf, 96.0f, {}, "dB")
    , monoButton (lf)
{
    // Only the controls take clicks; the free space between them belongs to the editor.
    setInterceptsMouseClicks (false, true);

    setupSectionLabel (styleLabel, "Style");
    addAndMakeVisible (styleLabel);
    for (const auto* name : MeterSettings::styleNames)
        styleCombo.addItem (name, styleCombo.getNumItems() + 1);

    styleCombo.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (styleCombo);
    styleAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        parameters, ParamIds::meterStyle, styleCombo);

    setupSectionLabel (boostLabel, "Boost");
    addAndMakeVisible (boostLabel);
    addAndMakeVisible (boostKnob);
    boostAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        parameters, ParamIds::boostDb, boostKnob);

    audioSettingsButton.setButtonText ("Audio Settings...");
    audioSettingsButton.onClick = [this]
    {
        if (onOpenAudioSettings)
            onOpenAudioSettings();
    };
    addAndMakeVisible (audioSettingsButton);

    monoButton.setButtonText ("Mono Sum");
    addAndMakeVisible (monoButton);
    monoAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        parameters, ParamIds::monoSum, monoButton);

    // Worked with the mouse only: a click leaves no focus behind (no dark border on the chooser),
    // and hiding one of them cannot pass the focus on to a device chooser.
    for (auto* control :
         std::initializer_list<juce::Component*>{ &styleCombo, &monoButton, &audioSettingsButton })
    {
        control->setWantsKeyboardFocus (false);
        control->setMouseClickGrabsKeyboardFocus (false);
    }
}

MeterControls::~MeterControls() = default;

void MeterControls::setControlsVisible (bool shouldBeVisible)
{
    for (auto* control : getChildren())
        control->setVisible (shouldBeVisible);
}

void MeterControls::styleCaptions (const juce::Font& font, juce::Colour colour)
{
    for (auto* label : { &styleLabel, &boostLabel })
    {
        label->setFont (font);
        label->setColour (juce::Label::textColourId, colour);
    }
}

void MeterControls::resized()
{
    auto column = getLocalBounds();
    column.removeFromTop (EditorLayout::audioRowGap);
    EditorLayout::placeRow (column, styleLabel, styleCombo);

    // The free height goes equally above the Boost caption and above the settings button.
    const auto knobHeight = boostKnob.getPreferredHeight();
    const auto remaining = column.getHeight();
    const auto gap = juce::jmin (
        juce::jmax (minimumBoostGap, (remaining - knobHeight - audioColumnFixedItems) / 2), remaining);
    column.removeFromTop (gap);
    boostLabel.setBounds (column.removeFromTop (EditorLayout::captionHeight));
    column.removeFromTop (EditorLayout::captionGap);

    const auto knobBand = column.removeFromTop (knobHeight);
    const auto knobWidth = boostKnob.getPreferredWidth();
    boostKnob.setBounds (column.getX() + column.getWidth() / 2 - knobWidth / 2, knobBand.getY(), knobWidth,
                         knobHeight);

    monoButton.setBounds (column.getX() + (column.getWidth() - monoWidth) / 2, column.getY(), monoWidth,
                          monoHeight);
    column.removeFromTop (monoHeight);

    audioSettingsButton.setBounds (column.removeFromBottom (EditorLayout::controlHeight));
}

} // namespace glim
