#pragma once

#include "core/ButterflyTrail.h"
#include "core/MeterRenderer.h"

namespace glim
{

/** Meter style indexes, as the "meterStyle" parameter numbers them. */
namespace MeterStyle
{
constexpr int left = 0, center = 1, right = 2, wide = 3, butterfly = 4;
}

/**
    The one layout of the meter styles on the 8 x 8 pads, used for the device and for the
    on-screen picture alike. Pure; the caller's thread.
*/
namespace MeterLayout
{
/** Draws the meter as `style` into a frame (unknown styles give a dark frame). `channels` is how
    many channels are measured (1 or 2); `mono` shows the left channel on both sides of Butterfly. */
void render (LedFrame& frame, int style, const MeterRenderer& meter, const ButterflyTrail& trail,
             int orientation, int channels, bool mono) noexcept;
} // namespace MeterLayout

} // namespace glim
