#pragma once

#include "core/LaunchpadProfile.h"

#include <cstdint>
#include <vector>

namespace glim
{

/**
    A DAW's Mackie Control meter output while music plays, one step at a time: each step holds a
    channel-pressure meter for each of the eight strips, every strip swelling and fading at its own
    pace with some jitter, and now and then an overload set or cleared and a record arm toggled.
    The same seed gives the same stream. Used on one thread at a time.
*/
class McuMeterStream
{
public:
    explicit McuMeterStream (uint32_t seed = 12345) noexcept
        : noise (seed)
    {
    }

    /** The messages of the next step, in the order a DAW sends them. */
    std::vector<MidiBytes> nextStep();

private:
    uint32_t nextNoise() noexcept;

    uint32_t noise;
    uint32_t step = 0;
};

} // namespace glim
