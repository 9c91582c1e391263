#include "core/McuMeterDecoder.h"

#include "testing/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace glim::testing_support;

using glim::LedGrid;
using glim::McuMeterDecoder;
using Column = std::array<uint8_t, 8>;

namespace
{
juce::MidiMessage midi (std::vector<uint8_t> bytes)
{
    return juce::MidiMessage (bytes.data(), (int) bytes.size());
}

constexpr Column dark{ 12, 12, 12, 12, 12, 12, 12, 12 };
constexpr Column full{ 15, 47, 63, 62, 60, 60, 60, 60 };

struct DecoderFixture : public ::testing::Test
{
    double now = 1000.0;
    McuMeterDecoder decoder{ [this] { return now; } };
    LedGrid grid;

    void receive (std::initializer_list<std::vector<uint8_t>> messages)
    {
        for (const auto& bytes : messages)
            decoder.handleMessage (midi (bytes));
    }

    /** Strip j's column as drawn with orientation 0, top cell first. */
    Column column (int strip) const
    {
        Column result;
        for (size_t row = 0; row < 8; ++row)
            result[row] = grid.current[row * 8 + (size_t) strip];
        return result;
    }
};
} // namespace

TEST_F (DecoderFixture, MessagesSetTheStripsTheyAddress)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<uint8_t>> messages;
        int strip;
        Column expected;
    };

    const std::vector<Case> cases{
        { "level 12 lights all eight pads", { { 0xD0, 0x1C } }, 1, full },
        { "overload keeps the top red over a low level",
          { { 0xD0, 0x0E }, { 0xD0, 0x03 } },
          0,
          { 15, 12, 12, 12, 12, 60, 60, 60 } },
        { "overload cleared",
          { { 0xD0, 0x0E }, { 0xD0, 0x0F }, { 0xD0, 0x03 } },
          0,
          { 12, 12, 12, 12, 12, 60, 60, 60 } },
        { "any MIDI channel counts", { { 0xD5, 0x23 } }, 2, { 12, 12, 12, 12, 12, 60, 60, 60 } },
        { "arm shows one red bottom pad instead of the level",
          { { 0xD0, 0x3C }, { 0x90, 0x03, 0x7F } },
          3,
          { 12, 12, 12, 12, 12, 12, 12, 15 } },
        { "disarm by note-off leaves the level zeroed",
          { { 0xD0, 0x3C }, { 0x90, 0x03, 0x7F }, { 0x80, 0x03, 0x40 } },
          3,
          dark },
        { "disarm by note-on with velocity 0",
          { { 0xD0, 0x3C }, { 0x90, 0x03, 0x7F }, { 0x90, 0x03, 0x00 } },
          3,
          dark },
        { "note 8 and controllers are not strips",
          { { 0xD0, 0x05 }, { 0x90, 0x08, 0x7F }, { 0xB0, 0x10, 0x01 } },
          0,
          { 12, 12, 12, 62, 60, 60, 60, 60 } },
    };

    for (const auto& c : cases)
    {
        McuMeterDecoder fresh{ [this] { return now; } };
        for (const auto& bytes : c.messages)
            fresh.handleMessage (midi (bytes));

        grid.clear();
        EXPECT_TRUE (fresh.render (grid, 0)) << c.what;
        EXPECT_EQ (column (c.strip), c.expected) << c.what;
    }
}

TEST_F (DecoderFixture, TrafficIsLoggedWithoutStampOnlyWhenSwitchedOn)
{
    LogCapture log;

    receive ({ { 0xD0, 0x05 } });
    EXPECT_TRUE (log.take().isEmpty());

    decoder.logTraffic = true;
    receive ({ { 0xD0, 0x05 },
               { 0x90, 0x03, 0x7F },
               { 0x80, 0x03, 0x40 },
               { 0x90, 0x08, 0x7F },
               { 0xB0, 0x10, 0x01 } });

    EXPECT_EQ (log.take(), juce::StringArray ({ "MCU_IN: d0 5", "MCU_IN: 90 3 7f", "MCU_ARM: ch3 ARMED",
                                                "MCU_IN: 80 3 40", "MCU_ARM: ch3 disarmed" }));
}

TEST_F (DecoderFixture, MetersShowForThreeSecondsAfterTheLastMeterMessage)
{
    struct Case
    {
        double msAfterMessage;
        bool drawn;
    };

    for (const auto c : { Case{ 3000.0, true }, Case{ 3001.0, false } })
    {
        McuMeterDecoder fresh{ [this] { return now; } };
        now = 1000.0;
        fresh.handleMessage (midi ({ 0xD0, 0x0C }));

        now += c.msAfterMessage;
        grid.current.fill (99);
        EXPECT_EQ (fresh.render (grid, 0), c.drawn) << c.msAfterMessage;
        EXPECT_EQ (column (0), c.drawn ? full : dark) << c.msAfterMessage;
        EXPECT_EQ (column (7), dark) << "every pad is drawn or blanked, " << c.msAfterMessage;
    }
}

TEST_F (DecoderFixture, ArmMessagesAloneLeaveTheGridDark)
{
    receive ({ { 0x90, 0x00, 0x7F } });

    EXPECT_FALSE (decoder.render (grid, 0));
    EXPECT_EQ (column (0), dark);
}

TEST (McuColumnPattern, RoundedLevelLightsThePadsOfTheTable)
{
    const int padsLit[] = { 0, 1, 2, 3, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8 };

    for (int level = 0; level <= 13; ++level)
    {
        const auto pattern = McuMeterDecoder::columnPattern (level, false, false);
        const auto lit =
            std::count_if (pattern.begin(), pattern.end(), [] (uint8_t code) { return code != 12; });
        EXPECT_EQ (lit, padsLit[level]) << "level " << level;

        // Lit pads are the bottom ones, each in the colour of its row.
        for (size_t row = 8 - (size_t) lit; row < 8; ++row)
            EXPECT_EQ (pattern[row], full[row]) << "level " << level << " row " << row;
    }
}

TEST (McuColumnPattern, ThresholdsAndMarkers)
{
    struct Case
    {
        double level;
        bool clip, armed;
        Column expected;
    };

    const Case cases[] = {
        { 0.49, false, false, dark },
        { 0.5, false, false, { 12, 12, 12, 12, 12, 12, 12, 60 } },
        { 1.49, false, false, { 12, 12, 12, 12, 12, 12, 12, 60 } },
        { 1.5, false, false, { 12, 12, 12, 12, 12, 12, 60, 60 } },
        { 13.0, false, false, full },
        { 40.0, false, false, full },
        { 0.49, true, false, dark },
        { 2.0, true, false, { 15, 12, 12, 12, 12, 12, 60, 60 } },
        { 13.0, true, true, { 12, 12, 12, 12, 12, 12, 12, 15 } },
        { 0.0, false, true, { 12, 12, 12, 12, 12, 12, 12, 15 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (McuMeterDecoder::columnPattern (c.level, c.clip, c.armed), c.expected)
            << c.level << " clip " << c.clip << " armed " << c.armed;
}

TEST_F (DecoderFixture, DroppedLevelFallsOffOverTwelveTicks)
{
    receive ({ { 0xD0, 0x0C } });
    decoder.render (grid, 0);
    receive ({ { 0xD0, 0x00 } });

    int ticks = 0;
    do
    {
        now += 8.0;
        ++ticks;
        decoder.render (grid, 0);
    } while (column (0) != dark && ticks < 100);

    // 120 level units a second: 12 ticks of 8 ms take 12 down to 0.48.
    EXPECT_EQ (ticks, 12);
}

TEST_F (DecoderFixture, RisesAreImmediateAndResumingAfterSilenceDropsAtOnce)
{
    receive ({ { 0xD0, 0x03 } });
    decoder.render (grid, 0);
    receive ({ { 0xD0, 0x0C } });
    now += 8.0;
    decoder.render (grid, 0);
    EXPECT_EQ (column (0), full);

    now += 5000.0;
    receive ({ { 0xD0, 0x03 } });
    decoder.render (grid, 0);
    EXPECT_EQ (column (0), Column ({ 12, 12, 12, 12, 12, 60, 60, 60 }));
}

TEST_F (DecoderFixture, RenderFollowsTheOrientation)
{
    receive ({ { 0xD0, 0x0C } });
    decoder.render (grid, 2);

    // Quarter turn clockwise: strip 0 is the top row, levels grow to the right.
    const Column topRow{ grid.current[0], grid.current[1], grid.current[2], grid.current[3],
                         grid.current[4], grid.current[5], grid.current[6], grid.current[7] };
    EXPECT_EQ (topRow, Column ({ 60, 60, 60, 60, 62, 63, 47, 15 }));
}

TEST_F (DecoderFixture, SnapshotIsUnrotatedAndKeepsTheLastFrameThroughSilence)
{
    receive ({ { 0xD0, 0x1C } });
    decoder.render (grid, 1);

    now += 3001.0;
    EXPECT_FALSE (decoder.render (grid, 1));

    const auto frame = decoder.snapshot();
    for (size_t row = 0; row < 8; ++row)
    {
        EXPECT_EQ (frame[row * 8 + 0], 12) << row;
        EXPECT_EQ (frame[row * 8 + 1], full[row]) << row;
    }
}
