// TEMPORARY: renders pictures for a visual check; removed before hand-over.
#include "app/SettingsPanel.h"
#include "editor/Knob.h"
#include "editor/ModeTab.h"
#include "editor/MonoButton.h"
#include "editor/EditorText.h"
#include <gtest/gtest.h>

namespace
{
void save (juce::Component& c, const juce::String& name, float scale = 2.0f)
{
    auto img = c.createComponentSnapshot (c.getLocalBounds(), true, scale);
    juce::File ("/tmp/look").createDirectory();
    juce::File f ("/tmp/look/" + name + ".png");
    f.deleteFile();
    juce::FileOutputStream out (f);
    juce::PNGImageFormat().writeImageToStream (img, out);
}

struct Sheet : juce::Component
{
    Sheet() : audio (lf, "Audio", juce::Colour (0xff1a6e4a)), mcu (lf, "MCU meter", juce::Colour (0xff1a1a18)), mono (lf), knob (lf, 96.0f, {}, "dB"), knob2 (lf, 50.0f, "Gain", {})
    {
        setLookAndFeel (&lf);
        for (auto* c : std::initializer_list<juce::Component*> { &audio, &mcu, &mono, &knob, &knob2, &b1, &b2, &b3, &combo, &slider, &vslider, &label })
            addAndMakeVisible (c);
        audio.setSelected (true);
        audio.setBounds (0, 0, 160, 40);
        mcu.setBounds (160, 0, 160, 40);
        mono.setBounds (20, 60, 100, 40);
        mono.setToggleState (true, juce::dontSendNotification);
        knob.setRange (0, 48, 0.5); knob.setNumDecimalPlacesToDisplay (1); knob.setValue (12.5);
        knob.setBounds (140, 50, knob.getPreferredWidth(), knob.getPreferredHeight());
        knob2.setRange (0, 1); knob2.setValue (1.0);
        knob2.setBounds (260, 50, knob2.getPreferredWidth(), knob2.getPreferredHeight());
        b1.setButtonText ("Audio Settings..."); b1.setBounds (20, 200, 140, 27);
        b2.setButtonText ("Help"); b2.setBounds (170, 200, 80, 28);
        b2.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffb03a2e));
        b3.setButtonText ("On"); b3.setBounds (260, 200, 60, 28); b3.setToggleState (true, juce::dontSendNotification);
        combo.addItem ("Launchpad S", 1); combo.setSelectedId (1); combo.setBounds (20, 240, 200, 30);
        slider.setSliderStyle (juce::Slider::LinearHorizontal); slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0, 1); slider.setValue (0.4); slider.setBounds (20, 280, 200, 30);
        vslider.setSliderStyle (juce::Slider::LinearVertical); vslider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        vslider.setBounds (330, 200, 30, 110);
        glim::setupSectionLabel (label, "Meter style"); label.setBounds (20, 320, 200, 20);
        setSize (380, 350);
    }
    ~Sheet() override { setLookAndFeel (nullptr); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xfff5f3ee)); }
    glim::LookAndFeel_Fernhollow lf;
    glim::ModeTab audio, mcu;
    glim::MonoButton mono;
    glim::Knob knob, knob2;
    juce::TextButton b1, b2, b3;
    juce::ComboBox combo;
    juce::Slider slider, vslider;
    juce::Label label;
};
}

TEST (ScratchDump, Pictures)
{
    Sheet sheet;
    save (sheet, "sheet");

    glim::LookAndFeel_Fernhollow lf;
    juce::Image menu (juce::Image::ARGB, 200, 120, true);
    {
        juce::Graphics g (menu);
        g.fillAll (juce::Colour (0xfff5f3ee));
        lf.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, true, true, false, false, "Highlighted", {}, nullptr, nullptr);
        lf.drawPopupMenuItem (g, { 0, 30, 200, 30 }, false, true, false, true, true, "Active", "Ctrl+A", nullptr, nullptr);
        lf.drawPopupMenuItem (g, { 0, 60, 200, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        lf.drawPopupMenuItem (g, { 0, 70, 200, 30 }, false, false, true, false, false, "Inactive", {}, nullptr, nullptr);
    }
    juce::FileOutputStream out (juce::File ("/tmp/look/menu.png"));
    out.setPosition (0); out.truncate();
    juce::PNGImageFormat().writeImageToStream (menu.rescaled (400, 240), out);

    juce::AudioDeviceManager dm;
    dm.initialise (2, 0, nullptr, true);
    dm.setCurrentAudioDeviceType ("JACK", true);
    SettingsPanel panel (dm);
    save (panel, "panel", 1.0f);
}
