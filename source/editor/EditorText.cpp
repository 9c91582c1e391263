#include "editor/EditorText.h"

#include "editor/Palette.h"

namespace glim
{

void setupSectionLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text.toUpperCase(), juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (juce::FontOptions().withHeight (12.0f)).withExtraKerningFactor (0.1f));
    label.setColour (juce::Label::textColourId, Palette::mutedInk);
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

juce::AttributedString wrappedText (juce::Justification justification, float lineSpacing)
{
    juce::AttributedString text;
    text.setJustification (justification);
    text.setWordWrap (juce::AttributedString::byWord);
    text.setLineSpacing (lineSpacing);
    return text;
}

float layoutHeight (const juce::AttributedString& text, float width)
{
    juce::TextLayout layout;
    layout.createLayout (text, width, 10000000.0f);
    return layout.getHeight();
}

juce::String inQuotes (const juce::String& text)
{
    return juce::String::charToString ((juce::juce_wchar) 0x201c) + text
           + juce::String::charToString ((juce::juce_wchar) 0x201d);
}

void drawUnderlined (juce::Graphics& g, const juce::Font& font, const juce::String& text,
                     juce::Rectangle<float> textBox, float underlineGap)
{
    g.setFont (font);
    // Two spare pixels keep the last glyph from being cut off.
    g.drawText (text, textBox.withWidth (textBox.getWidth() + 2.0f), juce::Justification::left, false);
    g.fillRect (textBox.withY (textBox.getY() + font.getAscent() + underlineGap).withHeight (1.0f));
}

} // namespace glim
