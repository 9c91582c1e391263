#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace glim
{

/** Gives a caption label its initial style: upper-case, centred, 12 px grey with wide spacing. */
void setupSectionLabel (juce::Label& label, const juce::String& text);

/** The width of the text laid out on one line in the given font (0 when nothing is drawn). */
float textWidth (const juce::Font& font, const juce::String& text);

} // namespace glim
