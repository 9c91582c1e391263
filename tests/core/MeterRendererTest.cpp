#include "core/MeterRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

using glim::MeterColumn;
using glim::MeterRenderer;

namespace
{

constexpr uint8_t o = glim::LedColour::off;
const MeterColumn fullPalette{ 15, 47, 63, 62, 60, 60, 60, 60 };
const MeterColumn allOff{ o, o, o, o, o, o, o, o };

float fromDb (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

float coefficientFor (double rate, float ms)
{
    return 1.0f - std::exp (-1.0f / (float) (rate * ms * 0.001));
}

/** The detector written as plainly as possible, to hold the real one against. */
float referenceDetector (float envelope, const std::vector<float>& samples, float coeff)
{
    float peak = 0.0f;

    for (const auto x : samples)
        if (std::isfinite (x) && std::abs (x) > peak)
            peak = std::abs (x);

    if (peak > envelope)
        return peak;

    for (size_t i = 0; i < samples.size(); ++i)
        envelope = envelope + (peak - envelope) * coeff;

    return envelope < 0.0f ? 0.0f : envelope;
}

} // namespace

TEST (MeterRendererSettings, ReleaseTimesBecomePerSampleFactors)
{
    MeterRenderer meter;
    EXPECT_FLOAT_EQ (meter.releaseCoeff.load(), coefficientFor (44100.0, 300.0f));
    EXPECT_DOUBLE_EQ (meter.sampleRate.load(), 44100.0);

    // A new sample rate brings the short 80 ms release with it.
    meter.setSampleRate (48000.0);
    EXPECT_FLOAT_EQ (meter.releaseCoeff.load(), coefficientFor (48000.0, 80.0f));

    meter.setReleaseMs (300.0f);
    EXPECT_FLOAT_EQ (meter.releaseCoeff.load(), coefficientFor (48000.0, 300.0f));

    // Times and rates that make no factor leave the last one in place.
    for (const auto ms : { 0.0f, -5.0f })
    {
        meter.setReleaseMs (ms);
        EXPECT_FLOAT_EQ (meter.releaseCoeff.load(), coefficientFor (48000.0, 300.0f)) << ms;
    }

    meter.setSampleRate (0.0);
    EXPECT_FLOAT_EQ (meter.releaseCoeff.load(), coefficientFor (48000.0, 300.0f));
    meter.setReleaseMs (100.0f);
    EXPECT_FLOAT_EQ (meter.releaseCoeff.load(), coefficientFor (48000.0, 300.0f));
}

TEST (MeterRendererColumn, LevelsLightTheBottomOfThePalette)
{
    struct Case
    {
        const char* name;
        float level, floorDb, ceilDb;
        MeterColumn expected;
    };

    const std::vector<Case> cases{
        { "silence", 0.0f, -23.4f, 12.0f, allOff },
        { "at the ceiling", 1.0f, -72.0f, 0.0f, fullPalette },
        { "above the ceiling", 4.0f, -72.0f, 0.0f, fullPalette },
        { "0 dBFS in the default range", 1.0f, -23.4f, 12.0f, { o, o, 63, 62, 60, 60, 60, 60 } },
        { "exactly at the floor", 1.0f, 0.0f, 12.0f, allOff },
        { "just above the floor", 1.0001f, 0.0f, 12.0f, { o, o, o, o, o, o, o, 60 } },
        { "below the floor", 0.01f, -20.0f, 12.0f, allOff },
        { "negative level", -0.5f, -20.0f, 12.0f, allOff },
    };

    for (const auto& c : cases)
    {
        MeterRenderer meter;
        meter.setRange (c.floorDb, c.ceilDb);
        meter.channels[0].level = c.level;
        meter.channels[1].level = c.level;
        EXPECT_EQ (meter.renderColumn (0), c.expected) << c.name;
        EXPECT_EQ (meter.renderColumn (1), c.expected) << c.name;
    }
}

TEST (MeterRendererColumn, EachLedLightsAboveItsThreshold)
{
    // Default range: the k-th LED from the bottom lights above -23.4 + 4.425 (k - 1) dB.
    MeterRenderer meter;
    meter.setRange (-23.4f, 12.0f);

    for (int k = 1; k <= 8; ++k)
    {
        const auto threshold = -23.4f + 4.425f * (float) (k - 1);

        meter.channels[0].level = fromDb (threshold + 0.05f);
        auto column = meter.renderColumn (0);
        EXPECT_EQ (std::count (column.begin(), column.end(), o), 8 - k) << "just above LED " << k;
        EXPECT_EQ (column[(size_t) (8 - k)], meter.colours[(size_t) (8 - k)]) << "just above LED " << k;

        meter.channels[0].level = fromDb (threshold - 0.05f);
        column = meter.renderColumn (0);
        EXPECT_EQ (std::count (column.begin(), column.end(), o), 9 - k) << "just below LED " << k;
    }
}

TEST (MeterRendererColumn, OnlyTwoChannelsExist)
{
    MeterRenderer meter;
    meter.channels[0].level = 1.0f;
    meter.channels[1].level = 1.0f;

    for (const auto channel : { -1, 2, 7 })
        EXPECT_EQ (meter.renderColumn (channel), allOff) << channel;
}

TEST (MeterRendererColumn, LedsOffFromTopCountsEighthsOfTheRange)
{
    struct Case
    {
        float x;
        int off;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    for (const auto c :
         { Case{ -1.0f, 8 }, Case{ 0.0f, 8 }, Case{ nan, 8 }, Case{ 1.0e-6f, 7 }, Case{ 0.125f, 7 },
           Case{ 0.126f, 6 }, Case{ 0.5f, 4 }, Case{ 0.874f, 1 }, Case{ 0.876f, 0 }, Case{ 1.0f, 0 },
           Case{ 5.0f, 0 }, Case{ 1.0e30f, 0 }, Case{ inf, 0 } })
        EXPECT_EQ (MeterRenderer::ledsOffFromTop (c.x), c.off) << "x = " << c.x;
}

TEST (MeterRendererPlacement, ColumnsLandWhereTheOrientationSays)
{
    const MeterColumn leds{ 1, 2, 3, 4, 5, 6, 7, 8 };

    for (int orientation = 0; orientation < 4; ++orientation)
    {
        for (int position = 0; position < 8; ++position)
        {
            glim::LedFrame frame{};
            glim::placeColumn (frame, leds, position, orientation);

            for (int k = 0; k < 8; ++k)
                EXPECT_EQ (frame[(size_t) glim::orientedPadIndex (orientation, k, position)],
                           leds[(size_t) k]);

            EXPECT_EQ (std::count (frame.begin(), frame.end(), 0), 56);
        }
    }

    // Unknown orientations and positions off the grid write nothing.
    for (const auto& [orientation, position] :
         { std::pair{ -1, 0 }, std::pair{ 4, 3 }, std::pair{ 0, 8 }, std::pair{ 2, -1 } })
    {
        glim::LedFrame frame{};
        glim::placeColumn (frame, leds, position, orientation);
        EXPECT_EQ (std::count (frame.begin(), frame.end(), 0), 64) << orientation << "/" << position;
    }
}

TEST (MeterRendererDetector, PeakIsTheLargestMagnitudeIgnoringNaNAndInfinity)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        std::vector<float> samples;
        float level;
    };

    const std::vector<Case> cases{
        { "positive", { 0.1f, 0.5f, 0.2f }, 0.5f },
        { "negative wins by magnitude", { 0.2f, -0.7f, 0.3f }, 0.7f },
        { "NaN in the middle", { 0.2f, nan, 0.1f }, 0.2f },
        { "NaN first", { nan, 0.3f }, 0.3f },
        { "NaN only", { nan, nan }, 0.0f },
        { "infinity", { 0.4f, inf, -inf, 0.1f }, 0.4f },
        { "infinity in the vector lanes", std::vector<float> (16, -inf), 0.0f },
        // Long enough for any vector lanes, with the peak in the scalar tail.
        { "peak in the tail",
          [nan]
          {
              std::vector<float> v (35, 0.25f);
              v[3] = nan;
              v[34] = -0.9f;
              return v;
          }(),
          0.9f },
    };

    for (const auto& c : cases)
    {
        MeterRenderer meter;
        meter.processChannel (1, c.samples.data(), (int) c.samples.size());
        EXPECT_FLOAT_EQ (meter.channels[1].level.load(), c.level) << c.name;
        EXPECT_FLOAT_EQ (meter.channels[1].envelope, c.level) << c.name;
        EXPECT_FLOAT_EQ (meter.channels[0].level.load(), 0.0f) << c.name;
    }
}

TEST (MeterRendererDetector, NothingChangesForEmptyBlocksOrUnknownChannels)
{
    const std::vector<float> loud (64, 1.0f);
    const std::vector<float> quiet (64, 0.0f);

    MeterRenderer meter;
    meter.processChannel (0, loud.data(), 64);

    meter.processChannel (0, quiet.data(), 0);
    EXPECT_FLOAT_EQ (meter.channels[0].level.load(), 1.0f);

    for (const auto channel : { -1, 2 })
        meter.processChannel (channel, loud.data(), 64);

    EXPECT_FLOAT_EQ (meter.channels[1].level.load(), 0.0f);
    EXPECT_FLOAT_EQ (meter.channels[0].level.load(), 1.0f);
}

TEST (MeterRendererDetector, InstantAttackAndExponentialRelease)
{
    constexpr int blockSize = 441;
    const std::vector<float> loud (blockSize, 1.0f);
    const std::vector<float> silence (blockSize, 0.0f);
    const std::vector<float> half (blockSize, 0.5f);

    MeterRenderer meter; // 300 ms release at 44100 Hz
    meter.processChannel (0, loud.data(), blockSize);
    EXPECT_FLOAT_EQ (meter.channels[0].level.load(), 1.0f);

    // 30 blocks of 10 ms: one time constant.
    for (int i = 0; i < 30; ++i)
        meter.processChannel (0, silence.data(), blockSize);

    EXPECT_NEAR (meter.channels[0].level.load(), std::exp (-1.0f), 0.002f);

    // The fall aims at the block's peak and never passes it.
    for (int i = 0; i < 300; ++i)
        meter.processChannel (0, half.data(), blockSize);

    EXPECT_NEAR (meter.channels[0].level.load(), 0.5f, 1.0e-3f);
    EXPECT_GE (meter.channels[0].level.load(), 0.5f);

    // A louder block is taken at once.
    meter.processChannel (0, loud.data(), blockSize);
    EXPECT_FLOAT_EQ (meter.channels[0].level.load(), 1.0f);
}

TEST (MeterRendererDetector, MatchesThePlainLoopExactly)
{
    // Random blocks of every length around the vector widths, with NaNs, infinities and negative values, loud
    // and quiet in turn; the result must be bit-identical to the plain loop.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::uniform_int_distribution<int> percent (0, 99);

    MeterRenderer meter;
    float expected = 0.0f;

    for (int round = 0; round < 400; ++round)
    {
        const auto length = 1 + round % 67;
        const auto gain = round % 5 == 0 ? 1.0f : 0.2f;
        std::vector<float> block ((size_t) length);

        for (auto& x : block)
        {
            const auto roll = percent (random);
            x = roll < 3   ? std::numeric_limits<float>::quiet_NaN()
                : roll < 5 ? std::numeric_limits<float>::infinity() * value (random)
                           : gain * value (random);
        }

        expected = referenceDetector (expected, block, meter.releaseCoeff.load());
        meter.processChannel (0, block.data(), length);

        ASSERT_EQ (std::memcmp (&expected, &meter.channels[0].envelope, sizeof (float)), 0)
            << "round " << round << ": " << expected << " against " << meter.channels[0].envelope;
    }
}
