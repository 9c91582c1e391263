#pragma once

#include <juce_graphics/juce_graphics.h>

namespace glim
{

/** Appends `text` to `target` run by run: the key words "LAUNCHPAD", "VIRTUAL MIDI PORT" and
    "MCU METER" (exact case) in the highlight font and colour, everything else in the normal ones. */
void appendHighlighted (juce::AttributedString& target, const juce::String& text,
                        const juce::Font& normalFont, const juce::Font& highlightFont,
                        juce::Colour normalColour, juce::Colour highlightColour);

} // namespace glim
