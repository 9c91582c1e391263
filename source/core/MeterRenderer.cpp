#include "core/MeterRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if JUCE_USE_SSE_INTRINSICS
#include <emmintrin.h>
#endif

namespace glim
{

namespace
{
// Largest |x| of a block, starting from 0. NaN and infinite samples are not measurements (a glitching
// device): they never replace the running maximum, so the envelope stays finite. The SSE lanes give
// exactly the scalar result: the maximum of values >= 0 does not depend on the order of visiting.
float blockPeak (const float* samples, int numSamples) noexcept
{
    float peak = 0.0f;
    int i = 0;

#if JUCE_USE_SSE_INTRINSICS
    const auto magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const auto infinity = _mm_set1_ps (std::numeric_limits<float>::infinity());
    auto low = _mm_setzero_ps();
    auto high = _mm_setzero_ps();

    // Lanes holding NaN or infinity compare false against infinity and count as 0.
    const auto finiteMagnitude = [&] (const float* p)
    {
        const auto magnitude = _mm_and_ps (_mm_loadu_ps (p), magnitudeMask);
        return _mm_and_ps (magnitude, _mm_cmplt_ps (magnitude, infinity));
    };

    for (; i + 8 <= numSamples; i += 8)
    {
        low = _mm_max_ps (finiteMagnitude (samples + i), low);
        high = _mm_max_ps (finiteMagnitude (samples + i + 4), high);
    }

    alignas (16) float lanes[8];
    _mm_store_ps (lanes, low);
    _mm_store_ps (lanes + 4, high);

    for (const auto lane : lanes)
        peak = lane > peak ? lane : peak;
#endif

    for (; i < numSamples; ++i)
    {
        const auto magnitude = std::abs (samples[i]);
        peak = magnitude > peak && magnitude < std::numeric_limits<float>::infinity() ? magnitude : peak;
    }

    return peak;
}
} // namespace

MeterRenderer::MeterRenderer()
{
    setSampleRate (44100.0);
    setReleaseMs (300.0f);
}

float MeterRenderer::releaseCoefficient (double rate, float ms) noexcept
{
    return 1.0f - std::exp (-1.0f / (float) (rate * (double) ms * 0.001));
}

void MeterRenderer::setSampleRate (double rate)
{
    sampleRate.store (rate);

    if (rate > 0.0)
        releaseCoeff.store (releaseCoefficient (rate, 80.0f));
}

void MeterRenderer::setReleaseMs (float ms)
{
    const auto rate = sampleRate.load();

    if (rate > 0.0 && ms > 0.0f)
        releaseCoeff.store (releaseCoefficient (rate, ms));
}

void MeterRenderer::setRange (float floor, float ceiling)
{
    floorDb.store (floor);
    ceilDb.store (ceiling);
}

void MeterRenderer::setOrientation (int index)
{
    orientation.store (index);
}

void MeterRenderer::processChannel (int channel, const float* samples, int numSamples) noexcept
{
    if (channel < 0 || channel > 1 || numSamples <= 0 || samples == nullptr)
        return;

    const auto peak = blockPeak (samples, numSamples);
    auto& state = channels[(size_t) channel];
    auto envelope = state.envelope;

    if (peak > envelope)
    {
        envelope = peak;
    }
    else
    {
        const auto coeff = releaseCoeff.load();

        for (int i = 0; i < numSamples; ++i)
            envelope += (peak - envelope) * coeff;
    }

    envelope = std::max (envelope, 0.0f);
    state.envelope = envelope;
    state.level.store (envelope);
}

int MeterRenderer::ledsOffFromTop (float x) noexcept
{
    if (! (x > 0.0f))
        return 8;

    // Checked before the conversion, so that a huge x cannot overflow the int.
    if (x >= 1.0f)
        return 0;

    return std::clamp (8 - (int) std::ceil (8.0f * x), 0, 7);
}

MeterColumn MeterRenderer::renderColumn (int channel) const noexcept
{
    MeterColumn column;
    column.fill (offColour);

    if (channel < 0 || channel > 1)
        return column;

    const auto level = channels[(size_t) channel].level.load();
    const auto levelDb = level > 0.0f ? 20.0f * std::log10 (level) : -100.0f;
    const auto floor = floorDb.load();
    const auto ceiling = ceilDb.load();
    const auto x = std::clamp ((levelDb - floor) / (ceiling - floor), 0.0f, 1.0f);
    const auto off = ledsOffFromTop (x);

    for (int i = off; i < 8; ++i)
        column[(size_t) i] = colours[(size_t) i];

    return column;
}

} // namespace glim
