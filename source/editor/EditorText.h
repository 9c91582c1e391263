#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace glim
{

/** Gives a caption label its initial style: upper-case, centred, 12 px grey with wide spacing. */
void setupSectionLabel (juce::Label& label, const juce::String& text);

/** The width of the text laid out on one line in the given font (0 when nothing is drawn). */
float textWidth (const juce::Font& font, const juce::String& text);

/** An empty text that wraps by word, with the given justification and extra space between lines. */
juce::AttributedString wrappedText (juce::Justification justification, float lineSpacing);

/** The height of the text laid out at the given width, however many lines it takes. */
float layoutHeight (const juce::AttributedString& text, float width);

/** The text between curly double quotes. */
juce::String inQuotes (const juce::String& text);

/** Draws a link's text left-aligned in the box (its measured size) in the font and the current colour,
    with a 1 px underline of the text's width `underlineGap` px below the baseline. */
void drawUnderlined (juce::Graphics& g, const juce::Font& font, const juce::String& text,
                     juce::Rectangle<float> textBox, float underlineGap);

} // namespace glim
