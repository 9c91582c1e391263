#pragma once

#include "core/MeterRenderer.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace glim
{

/**
    The Butterfly style's history: the last three sampled columns of each side, shown dimmed by
    age beside the live columns. The audio thread shifts the columns; the editor reads them at
    the same time, so each column is one atomic 64-bit word written whole.
*/
class ButterflyTrail
{
public:
    static constexpr int numSides = 2;
    static constexpr int numAges = 3;

    ButterflyTrail() noexcept;

    void reset() noexcept;
    void advance (const MeterRenderer& meter, double sampleRate, int numSamples) noexcept;
    void render (LedFrame& frame, const MeterRenderer& meter, int orientation, bool mono) const noexcept;

    MeterColumn column (int side, int age) const noexcept;
    void setColumn (int side, int age, const MeterColumn& colours) noexcept;

    /** A colour code dimmed by level d (0 = unchanged). */
    static uint8_t dim (uint8_t colour, int d) noexcept;

    /** Dim level of a trail age (0 newest). */
    int dimLevelForAge (int age) const noexcept;

    std::array<std::array<std::atomic<uint64_t>, numAges>, numSides> columns;
    double sampleAccumulator = 0.0; // audio thread only
    std::atomic<float> stepMs{ 150.0f };
    std::atomic<float> spanMs{ 400.0f };
};

} // namespace glim
