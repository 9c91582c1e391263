#include "editor/EditorText.h"

namespace glim
{

void setupSectionLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text.toUpperCase(), juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (juce::FontOptions().withHeight (12.0f)).withExtraKerningFactor (0.1f));
    label.setColour (juce::Label::textColourId, juce::Colour (0xff8a8a82));
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    juce::Rectangle<float> bounds;
    bool any = false;

    for (const auto& glyph : glyphs)
    {
        const auto box = glyph.getBounds();

        if (box.getWidth() <= 0.0f || box.getHeight() <= 0.0f)
            continue;

        bounds = any ? bounds.getUnion (box) : box;
        any = true;
    }

    return any ? bounds.getWidth() : 0.0f;
}

} // namespace glim
