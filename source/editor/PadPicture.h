#pragma once

#include "core/LedGrid.h"

#include <juce_graphics/juce_graphics.h>

namespace glim
{

/**
    The on-screen Launchpad: an ink plate under 8 x 8 rounded pads in the colours of a frame's
    codes, each lit pad with a faint glow around it.
*/
class PadPicture
{
public:
    /** The pads are centred in `inner` on a `cell`-pixel pitch. */
    PadPicture (juce::Rectangle<int> inner, int cell);

    /** Red and green from the code's two brightness levels (0..3); a pad with neither is dark. */
    static juce::Colour padColour (uint8_t code);

    /** Paints the frame as it is, row 0 at the top. Pads whose area lies outside the clip are skipped. */
    void paint (juce::Graphics&, const LedFrame& frame) const;

    /** Every pixel a pad and its glow may touch: what must be repainted when its colour changes. */
    juce::Rectangle<int> padArea (int row, int column) const;

private:
    float originX;
    float originY;
    float pitch;
};

} // namespace glim
