#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace glim
{

/** The application's light, paper-like look: Inter for text, DM Mono for figures,
    a palette of off-white, near-black, greys and one green accent.

    Each owner holds its own instance; the typefaces are loaded per instance from the
    embedded resources. */
class LookAndFeel_Fernhollow : public juce::LookAndFeel_V4
{
public:
    /** Finds an embedded resource by name; returns null (or a size of 0) when it is absent. */
    using ResourceLookup = std::function<const void*(const char* name, int& size)>;

    /** Loads the faces from the application's embedded resources. */
    LookAndFeel_Fernhollow();

    /** Loads the faces through the given lookup (any of them may be missing). */
    explicit LookAndFeel_Fernhollow (const ResourceLookup& lookup);

    ~LookAndFeel_Fernhollow() override;

    /** Inter: the medium face from weight 500 up, else the regular one; "Segoe UI" when absent. */
    juce::Font getTextFont (float height, int weight) const;

    /** DM Mono: the light face up to weight 300, else the regular one; the default monospaced
        font when absent. */
    juce::Font getMonoFont (float height, int weight) const;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator,
                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;

private:
    juce::Typeface::Ptr interRegular;
    juce::Typeface::Ptr interMedium;
    juce::Typeface::Ptr monoLight;
    juce::Typeface::Ptr monoRegular;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel_Fernhollow)
};

} // namespace glim
