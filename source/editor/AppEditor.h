#pragma once

#include "editor/Knob.h"
#include "editor/LookAndFeel_Fernhollow.h"
#include "editor/ModeTab.h"
#include "editor/MonoButton.h"
#include "editor/OrientationSelector.h"
#include "core/LedGrid.h"
#include "editor/EditorServices.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace glim
{

class AppProcessor;

/**
    The processor's editor, the application's only view: mode tabs, the Launchpad and virtual
    port choosers, the audio meter's controls, DAW-mode warnings and a live picture of the pads
    with the orientation selector around it. A 16 ms tick follows the parameters and devices and
    repaints everything.
*/
class AppEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit AppEditor (AppProcessor& processor, EditorServices services = {});
    ~AppEditor() override;

    void resized() override;
    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    friend class AppEditorTestAccess;

    void refreshLaunchpadList();
    void refreshPortList();
    void launchpadChosen();
    void portChosen();
    void updateTabs();
    static void placeRow (juce::Rectangle<int>& area, juce::Label& caption, juce::Component& control);

    int currentMode() const;

    void paintTitle (juce::Graphics&);
    void paintWarnings (juce::Graphics&);
    void paintPicture (juce::Graphics&);

    /** The frame the picture shows: the DAW's in MCU mode, else the meter's, never rotated. */
    LedFrame pictureFrame() const;

    void openSetupGuide();

    AppProcessor& processor;
    const EditorServices services;
    const std::atomic<float>& modeValue;
    const std::atomic<float>& styleValue;
    const std::atomic<float>& orientationValue;

    LookAndFeel_Fernhollow lookAndFeel;
    juce::ComboBox launchpadCombo;
    juce::Label launchpadLabel;
    ModeTab audioTab;
    ModeTab mcuTab;
    juce::TextButton audioSettingsButton;
    juce::ComboBox styleCombo;
    Knob boostKnob;
    juce::Label styleLabel;
    juce::Label boostLabel;
    MonoButton monoButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> styleAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> boostAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> monoAttachment;
    juce::ComboBox portCombo;
    juce::Label portLabel;
    juce::Rectangle<int> warningArea;
    juce::Rectangle<float> moreHelpArea;
    std::array<juce::Rectangle<float>, OrientationSelector::numGroups> orientationAreas;
    int shownMode = -1;
    int shownStyle = -1;
    juce::StringArray knownOutputNames;
    juce::StringArray knownInputNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppEditor)
};

} // namespace glim
