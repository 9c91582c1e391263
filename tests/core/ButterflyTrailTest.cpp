#include "core/ButterflyTrail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using glim::ButterflyTrail;
using glim::LedFrame;
using glim::MeterColumn;
using glim::MeterRenderer;

namespace
{

constexpr uint8_t o = glim::LedColour::off;
const MeterColumn fullPalette{ 15, 47, 63, 62, 60, 60, 60, 60 };
const MeterColumn allOff{ o, o, o, o, o, o, o, o };

/** Meter column `position` of a frame in the upright orientation. */
MeterColumn columnAt (const LedFrame& frame, int position)
{
    MeterColumn column;
    for (size_t k = 0; k < 8; ++k)
        column[k] = frame[k * 8 + (size_t) position];
    return column;
}

/** A meter whose channels light `lit0` and `lit1` LEDs from the bottom (0 to 8). */
void setLit (MeterRenderer& meter, int lit0, int lit1)
{
    // Range 0..80 dB over eight LEDs of 10 dB: a level 5 dB into an eighth lights that many.
    meter.setRange (-80.0f, 0.0f);
    const auto level = [] (int lit)
    { return lit == 0 ? 0.0f : std::pow (10.0f, (-85.0f + 10.0f * (float) lit) / 20.0f); };
    meter.channels[0].level = level (lit0);
    meter.channels[1].level = level (lit1);
}

MeterColumn litColumn (int lit)
{
    auto column = allOff;
    for (int k = 8 - lit; k < 8; ++k)
        column[(size_t) k] = fullPalette[(size_t) k];
    return column;
}

/** The processor's trail settings, with distinct columns at every age on both sides. */
void fill (ButterflyTrail& trail)
{
    trail.stepMs = 100.0f;
    trail.spanMs = 400.0f;

    for (int age = 0; age < ButterflyTrail::numAges; ++age)
    {
        trail.setColumn (0, age, litColumn (7 - age));
        trail.setColumn (1, age, litColumn (3 - age));
    }
}

} // namespace

TEST (ButterflyTrailDimming, PaletteDimsByAge)
{
    struct Case
    {
        uint8_t colour, d1, d2, d3;
    };

    // Three steps down only yellow-green's fixed step keeps a glow.
    for (const auto c : { Case{ 15, 14, 13, o }, Case{ 47, 46, 29, o }, Case{ 63, 46, 29, o },
                          Case{ 62, 45, 28, 28 }, Case{ 60, 44, 28, o }, Case{ 12, 12, 12, 12 } })
    {
        EXPECT_EQ (ButterflyTrail::dim (c.colour, 0), c.colour) << (int) c.colour;
        EXPECT_EQ (ButterflyTrail::dim (c.colour, -1), c.colour) << (int) c.colour;
        EXPECT_EQ (ButterflyTrail::dim (c.colour, 1), c.d1) << (int) c.colour;
        EXPECT_EQ (ButterflyTrail::dim (c.colour, 2), c.d2) << (int) c.colour;
        EXPECT_EQ (ButterflyTrail::dim (c.colour, 3), c.d3) << (int) c.colour;
    }
}

TEST (ButterflyTrailDimming, DimLevelGrowsWithAgeAndStopsAtTwo)
{
    struct Case
    {
        float stepMs, spanMs;
        std::vector<int> levels;
    };

    for (const auto& c : { Case{ 100.0f, 400.0f, { 0, 1, 2 } }, Case{ 150.0f, 400.0f, { 1, 2, 2 } },
                           Case{ 10.0f, 400.0f, { 0, 0, 0 } }, Case{ 100.0f, 0.0f, { 2, 2, 2 } } })
    {
        ButterflyTrail trail;
        trail.stepMs = c.stepMs;
        trail.spanMs = c.spanMs;
        std::vector<int> levels;

        for (int age = 0; age < ButterflyTrail::numAges; ++age)
            levels.push_back (trail.dimLevelForAge (age));

        EXPECT_EQ (levels, c.levels) << c.stepMs << "/" << c.spanMs;
    }
}

TEST (ButterflyTrailRender, FullPaletteFadesAcrossTheAges)
{
    ButterflyTrail trail;
    trail.stepMs = 100.0f;
    trail.spanMs = 400.0f;

    for (int age = 0; age < ButterflyTrail::numAges; ++age)
        trail.setColumn (0, age, fullPalette);

    MeterRenderer meter;
    LedFrame frame;
    trail.render (frame, meter, 0, false);

    EXPECT_EQ (columnAt (frame, 2), fullPalette);
    EXPECT_EQ (columnAt (frame, 1), (MeterColumn{ 14, 46, 46, 45, 44, 44, 44, 44 }));
    EXPECT_EQ (columnAt (frame, 0), (MeterColumn{ 13, 29, 29, 28, 28, 28, 28, 28 }));
}

TEST (ButterflyTrailRender, LiveColumnsInTheMiddleTrailsOutwards)
{
    ButterflyTrail trail;
    fill (trail);
    MeterRenderer meter;
    setLit (meter, 8, 4);

    LedFrame frame;
    trail.render (frame, meter, 0, false);

    EXPECT_EQ (columnAt (frame, 3), litColumn (8));
    EXPECT_EQ (columnAt (frame, 4), litColumn (4));

    for (int age = 0; age < ButterflyTrail::numAges; ++age)
    {
        const auto d = trail.dimLevelForAge (age);
        MeterColumn left = litColumn (7 - age), right = litColumn (3 - age);

        for (auto& c : left)
            c = ButterflyTrail::dim (c, d);
        for (auto& c : right)
            c = ButterflyTrail::dim (c, d);

        EXPECT_EQ (columnAt (frame, 2 - age), left) << "age " << age;
        EXPECT_EQ (columnAt (frame, 5 + age), right) << "age " << age;
    }
}

TEST (ButterflyTrailRender, MonoMirrorsTheLeftHalf)
{
    ButterflyTrail trail;
    fill (trail);
    MeterRenderer meter;
    setLit (meter, 6, 2); // channel 1 differs, so any use of it shows

    LedFrame frame;
    trail.render (frame, meter, 0, true);

    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ (frame[(size_t) (row * 8 + 7 - column)], frame[(size_t) (row * 8 + column)])
                << "row " << row << " column " << column;

    EXPECT_EQ (columnAt (frame, 4), litColumn (6));
}

TEST (ButterflyTrailRender, OrientationTurnsTheWholePicture)
{
    ButterflyTrail trail;
    fill (trail);
    MeterRenderer meter;
    setLit (meter, 5, 7);

    LedFrame upright;
    trail.render (upright, meter, 0, false);

    for (int orientation = 1; orientation < 4; ++orientation)
    {
        LedFrame turned;
        trail.render (turned, meter, orientation, false);

        for (int k = 0; k < 8; ++k)
            for (int c = 0; c < 8; ++c)
                EXPECT_EQ (turned[(size_t) glim::orientedPadIndex (orientation, k, c)],
                           upright[(size_t) (k * 8 + c)])
                    << "orientation " << orientation << " cell " << k << "," << c;
    }

    // An unknown orientation places nothing: the frame is only cleared.
    LedFrame frame;
    frame.fill (99);
    trail.render (frame, meter, 5, false);

    for (const auto code : frame)
        EXPECT_EQ (code, o);
}

TEST (ButterflyTrailAdvance, ShiftsOncePerStepAndCarriesTheRest)
{
    struct Case
    {
        int blockSize;
        std::vector<bool> shifts;
        std::vector<double> accumulator;
    };

    // 100 ms steps at 44100 Hz are 4410 samples.
    const std::vector<Case> cases{
        { 4410, { true, true, true, true }, { 0.0, 0.0, 0.0, 0.0 } },
        { 8820, { true, true, true, true }, { 4410.0, 8820.0, 13230.0, 17640.0 } },
        { 4409, { false, true, true, true }, { 4409.0, 4408.0, 4407.0, 4406.0 } },
        { 2205, { false, true, false, true }, { 2205.0, 0.0, 2205.0, 0.0 } },
    };

    for (const auto& c : cases)
    {
        ButterflyTrail trail;
        trail.stepMs = 100.0f;
        trail.spanMs = 400.0f;
        MeterRenderer meter;

        for (size_t block = 0; block < c.shifts.size(); ++block)
        {
            // A different level every block, so that every shift leaves a trace.
            const auto lit = (int) block % 8 + 1;
            setLit (meter, lit, 8 - lit);
            const auto before = trail.column (0, 0);
            const auto olderBefore = trail.column (1, 1);

            trail.advance (meter, 44100.0, c.blockSize);

            if (c.shifts[block])
            {
                EXPECT_EQ (trail.column (0, 0), litColumn (lit)) << c.blockSize << " block " << block;
                EXPECT_EQ (trail.column (1, 0), litColumn (8 - lit)) << c.blockSize << " block " << block;
                EXPECT_EQ (trail.column (0, 1), before) << c.blockSize << " block " << block;
                EXPECT_EQ (trail.column (1, 2), olderBefore) << c.blockSize << " block " << block;
            }
            else
            {
                EXPECT_EQ (trail.column (0, 0), before) << c.blockSize << " block " << block;
            }

            EXPECT_DOUBLE_EQ (trail.sampleAccumulator, c.accumulator[block])
                << c.blockSize << " block " << block;
        }
    }
}

TEST (ButterflyTrailAdvance, StandsStillWithoutSamplesOrRate)
{
    ButterflyTrail trail;
    MeterRenderer meter;
    setLit (meter, 8, 8);

    trail.advance (meter, 0.0, 100000);
    trail.advance (meter, 44100.0, 0);
    trail.advance (meter, -1.0, 100000);

    EXPECT_DOUBLE_EQ (trail.sampleAccumulator, 0.0);
    EXPECT_EQ (trail.column (0, 0), allOff);
    EXPECT_EQ (trail.column (1, 0), allOff);
}

TEST (ButterflyTrailAdvance, ResetBlanksColumnsButKeepsTimes)
{
    ButterflyTrail trail;
    fill (trail);
    trail.sampleAccumulator = 1234.0;

    trail.reset();

    for (int side = 0; side < ButterflyTrail::numSides; ++side)
        for (int age = 0; age < ButterflyTrail::numAges; ++age)
            EXPECT_EQ (trail.column (side, age), allOff);

    EXPECT_DOUBLE_EQ (trail.sampleAccumulator, 0.0);
    EXPECT_FLOAT_EQ (trail.stepMs.load(), 100.0f);
    EXPECT_FLOAT_EQ (trail.spanMs.load(), 400.0f);
}
