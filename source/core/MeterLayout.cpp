#include "core/MeterLayout.h"

namespace glim
{

void MeterLayout::render (LedFrame& frame, int style, const MeterRenderer& meter, const ButterflyTrail& trail,
                          int orientation, int channels, bool mono) noexcept
{
    if (style == MeterStyle::butterfly)
    {
        trail.render (frame, meter, orientation, channels < 2 || mono);
        return;
    }

    frame.fill (LedColour::off);

    if (style == MeterStyle::wide)
    {
        // Each channel fills half of the pads, four columns wide.
        for (int k = 0; k < 4; ++k)
        {
            placeColumn (frame, meter.renderColumn (0), k, orientation);

            if (channels == 2)
                placeColumn (frame, meter.renderColumn (1), k + 4, orientation);
        }
    }
    else if (style >= MeterStyle::left && style <= MeterStyle::right)
    {
        // Two adjacent columns at the left edge, the middle or the right edge.
        for (int c = 0; c < channels; ++c)
            placeColumn (frame, meter.renderColumn (c), style * 3 + c, orientation);
    }
}

} // namespace glim
