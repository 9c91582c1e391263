#include "core/ButterflyTrail.h"

#include <algorithm>
#include <cstring>

namespace glim
{

namespace
{
uint64_t pack (const MeterColumn& colours) noexcept
{
    uint64_t word = 0;
    for (size_t i = 0; i < 8; ++i)
        word |= (uint64_t) colours[i] << (8 * i);
    return word;
}

MeterColumn unpack (uint64_t word) noexcept
{
    MeterColumn colours;
    for (size_t i = 0; i < 8; ++i)
        colours[i] = (uint8_t) (word >> (8 * i));
    return colours;
}

MeterColumn offColumn() noexcept
{
    MeterColumn colours;
    colours.fill (LedColour::off);
    return colours;
}

MeterColumn dimmed (MeterColumn colours, int d) noexcept
{
    for (auto& c : colours)
        c = ButterflyTrail::dim (c, d);
    return colours;
}
} // namespace

ButterflyTrail::ButterflyTrail() noexcept
{
    reset();
}

void ButterflyTrail::reset() noexcept
{
    const auto off = pack (offColumn());

    for (auto& side : columns)
        for (auto& age : side)
            age.store (off);

    sampleAccumulator = 0.0;
}

MeterColumn ButterflyTrail::column (int side, int age) const noexcept
{
    return unpack (columns[(size_t) side][(size_t) age].load());
}

void ButterflyTrail::setColumn (int side, int age, const MeterColumn& colours) noexcept
{
    columns[(size_t) side][(size_t) age].store (pack (colours));
}

void ButterflyTrail::advance (const MeterRenderer& meter, double sampleRate, int numSamples) noexcept
{
    if (sampleRate <= 0.0 || numSamples <= 0)
        return;

    sampleAccumulator += numSamples;
    const auto step = (double) stepMs.load() / 1000.0 * sampleRate;

    if (sampleAccumulator < step)
        return;

    // A long block shifts the trail once at most.
    sampleAccumulator -= step;

    for (int side = 0; side < numSides; ++side)
    {
        auto& ages = columns[(size_t) side];
        ages[2].store (ages[1].load());
        ages[1].store (ages[0].load());
        ages[0].store (pack (meter.renderColumn (side)));
    }
}

int ButterflyTrail::dimLevelForAge (int age) const noexcept
{
    const auto d = (float) (age + 1) * stepMs.load() / spanMs.load() * 3.0f;

    // Capped before the conversion: a zero span gives infinity, which no int can hold.
    if (! (d < 2.0f))
        return 2;

    return std::max (0, (int) d);
}

uint8_t ButterflyTrail::dim (uint8_t colour, int d) noexcept
{
    if (colour == LedColour::off || d <= 0)
        return colour;

    // Two hand-picked steps keep orange and yellow-green apart from their neighbours.
    if (colour == LedColour::orange && d == 1)
        return LedColour::make (2, 2);

    if (colour == LedColour::yellowGreen && d >= 2)
        return LedColour::make (0, 1);

    const int f = d >= LedColour::maxLevel ? 0 : LedColour::maxLevel - d;
    const int r = (LedColour::redLevel (colour) * f + 1) / LedColour::maxLevel;
    const int g = (LedColour::greenLevel (colour) * f + 1) / LedColour::maxLevel;

    return LedColour::make (r, g);
}

void ButterflyTrail::render (LedFrame& frame, const MeterRenderer& meter, int orientation,
                             bool mono) const noexcept
{
    frame.fill (LedColour::off);

    const auto left = meter.renderColumn (0);
    placeColumn (frame, left, 3, orientation);
    placeColumn (frame, mono ? left : meter.renderColumn (1), 4, orientation);

    for (int age = 0; age < numAges; ++age)
    {
        const auto d = dimLevelForAge (age);
        placeColumn (frame, dimmed (column (0, age), d), 2 - age, orientation);
        placeColumn (frame, dimmed (column (mono ? 0 : 1, age), d), 5 + age, orientation);
    }
}

} // namespace glim
