#pragma once

#include "editor/Knob.h"
#include "editor/LookAndFeel_Fernhollow.h"
#include "editor/MonoButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace glim
{

/**
    The Audio Meter mode's controls in the left column: the style chooser, the boost knob, the
    mono-sum toggle and the button that opens the audio settings. Each is attached to its parameter.
    The editor shows or hides the controls with the mode.

    Message thread only.
*/
class MeterControls : public juce::Component
{
public:
    MeterControls (LookAndFeel_Fernhollow& lookAndFeel, juce::AudioProcessorValueTreeState& parameters);
    ~MeterControls() override;

    /** Called by the "Audio Settings..." button. */
    std::function<void()> onOpenAudioSettings;

    /** Shows or hides every control (this component itself stays, without painting anything). */
    void setControlsVisible (bool shouldBeVisible);

    /** Styles the visible captions as section captions. */
    void styleCaptions (const juce::Font& font, juce::Colour colour);

    void resized() override;

    juce::ComboBox styleCombo;
    juce::Label styleLabel;
    Knob boostKnob;
    juce::Label boostLabel;
    MonoButton monoButton;
    juce::TextButton audioSettingsButton;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> styleAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> boostAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> monoAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterControls)
};

} // namespace glim
