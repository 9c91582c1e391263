#pragma once

#include "core/LedGrid.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace glim
{

/** The colours of one channel's eight LEDs, index 0 at the top (loud end). */
using MeterColumn = LedColumn;

/** One measured channel: the published level and the detector's working value. */
struct MeterChannel
{
    std::atomic<float> level{ 0.0f };
    float envelope = 0.0f; // audio thread only
};

/**
    Levels of the two measured channels, the meter range and the palette. The audio thread
    writes the levels; any thread may render columns from them.
*/
class MeterRenderer
{
public:
    MeterRenderer();

    void setSampleRate (double rate);
    void setReleaseMs (float ms);
    void setRange (float floor, float ceiling);
    void setOrientation (int index);

    /** Peak detector with instant attack and a one-pole release, for channel 0 or 1. */
    void processChannel (int channel, const float* samples, int numSamples) noexcept;

    MeterColumn renderColumn (int channel) const noexcept;

    /** How many LEDs stay dark from the top for a position x in the range (0..1). */
    static int ledsOffFromTop (float x) noexcept;

    std::array<MeterChannel, 2> channels;
    std::atomic<float> floorDb{ -72.0f };
    std::atomic<float> ceilDb{ 0.0f };
    std::atomic<float> releaseCoeff{ 0.0f };
    std::atomic<double> sampleRate{ 44100.0 };
    std::atomic<int> orientation{ 0 };
    MeterColumn colours = LedColour::meterPalette;
    uint8_t offColour = LedColour::off;

private:
    static float releaseCoefficient (double rate, float ms) noexcept;
};

} // namespace glim
