#include "editor/PadPicture.h"

#include "editor/Palette.h"

namespace glim
{

namespace
{
// Only the picture's dark pads are drawn in this shade.
const juce::Colour unlitPad (0xff2a2a26);
} // namespace

PadPicture::PadPicture (juce::Rectangle<int> inner, int cell)
    : originX ((float) (inner.getX() + (inner.getWidth() - 8 * cell) / 2))
    , originY ((float) (inner.getY() + (inner.getHeight() - 8 * cell) / 2))
    , pitch ((float) cell)
{
}

juce::Colour PadPicture::padColour (uint8_t code)
{
    if (! LedColour::isLit (code))
        return unlitPad;

    // Each of the three LED levels a third of full brightness.
    return juce::Colour ((uint8_t) (LedColour::redLevel (code) * 85),
                         (uint8_t) (LedColour::greenLevel (code) * 85), (uint8_t) 0);
}

void PadPicture::paint (juce::Graphics& g, const LedFrame& frame) const
{
    g.setColour (Palette::ink);
    g.fillRoundedRectangle (originX - 2.0f, originY - 2.0f, 8.0f * pitch + 4.0f, 8.0f * pitch + 4.0f, 5.0f);

    // Too small a pitch leaves no room for a pad inside its cell.
    if (pitch <= 2.0f)
        return;

    for (int row = 0; row < 8; ++row)
    {
        for (int c = 0; c < 8; ++c)
        {
            // A pad that touches no pixel of the clip would change none: skipping it keeps the pixels.
            if (! g.clipRegionIntersects (padArea (row, c)))
                continue;

            const auto code = frame[(size_t) (row * 8 + c)];
            const auto colour = padColour (code);
            const auto x = originX + (float) c * pitch;
            const auto y = originY + (float) row * pitch;

            g.setColour (colour);
            g.fillRoundedRectangle (x + 1.0f, y + 1.0f, pitch - 2.0f, pitch - 2.0f, 2.0f);

            if (LedColour::isLit (code))
            {
                g.setColour (colour.withAlpha ((uint8_t) 38));
                g.fillRoundedRectangle (x - 1.0f, y - 1.0f, pitch + 2.0f, pitch + 2.0f, 3.0f);
            }
        }
    }
}

juce::Rectangle<int> PadPicture::padArea (int row, int column) const
{
    // The glow reaches one pixel past the cell on every side; the origin and pitch are whole pixels.
    const auto x = (int) originX + column * (int) pitch;
    const auto y = (int) originY + row * (int) pitch;
    return { x - 1, y - 1, (int) pitch + 2, (int) pitch + 2 };
}

} // namespace glim
