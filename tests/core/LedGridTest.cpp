#include "core/LedGrid.h"
#include "core/LedMessage.h"
#include "core/MeterRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using glim::LedGrid;
using glim::LedMessage;

namespace
{

/** The buffer's events in order; every event must sit at sample 0 and be three bytes long. */
std::vector<LedMessage> messagesOf (const juce::MidiBuffer& buffer)
{
    std::vector<LedMessage> messages;

    for (const auto event : buffer)
    {
        EXPECT_EQ (event.samplePosition, 0);
        EXPECT_EQ (event.numBytes, 3);
        messages.push_back (LedMessage::fromEvent (event));
    }

    return messages;
}

LedMessage msg (int b0, int b1, int b2)
{
    return LedMessage::fromBytes ((uint8_t) b0, (uint8_t) b1, (uint8_t) b2);
}

/** A grid whose every pad has been sent once, so that only later changes go out. */
LedGrid settledGrid()
{
    LedGrid grid;
    juce::MidiBuffer buffer;
    grid.diff (buffer);
    return grid;
}

/** A meter showing the whole palette in channel 0: 15, 47, 63, 62, 60, 60, 60, 60 from the top. */
void showFullPalette (glim::MeterRenderer& meter, int orientation)
{
    meter.setRange (-72.0f, 0.0f);
    meter.channels[0].level = 1.0f;
    meter.setOrientation (orientation);
}

} // namespace

TEST (LedGridAddressing, PadNotesFollowTheXYLayout)
{
    struct Case
    {
        int row, column, note;
    };

    for (const auto c : { Case{ 0, 0, 0 }, Case{ 0, 7, 7 }, Case{ 1, 0, 16 }, Case{ 3, 5, 53 },
                          Case{ 7, 0, 112 }, Case{ 7, 7, 119 }, Case{ 0, 8, 8 }, Case{ 7, 8, 120 } })
        EXPECT_EQ (LedGrid::padNote (c.row, c.column), c.note) << "row " << c.row << " column " << c.column;
}

TEST (LedGridAddressing, OrientationsAreTheFourRotations)
{
    // Every cell of every orientation against the rotation it must be.
    for (int k = 0; k < 8; ++k)
    {
        for (int c = 0; c < 8; ++c)
        {
            EXPECT_EQ (glim::orientedPadIndex (0, k, c), k * 8 + c);
            EXPECT_EQ (glim::orientedPadIndex (1, k, c), (7 - k) * 8 + (7 - c));
            EXPECT_EQ (glim::orientedPadIndex (2, k, c), c * 8 + (7 - k));
            EXPECT_EQ (glim::orientedPadIndex (3, k, c), (7 - c) * 8 + k);
        }
    }

    for (const auto orientation : { -1, 4 })
        EXPECT_EQ (glim::orientedPadIndex (orientation, 0, 0), -1);
}

TEST (LedGridDiff, FreshGridSendsEveryPadOffTopLeftFirst)
{
    LedGrid grid;
    juce::MidiBuffer buffer;

    EXPECT_EQ (grid.diff (buffer), 64);

    const auto messages = messagesOf (buffer);
    ASSERT_EQ (messages.size(), 64u);
    EXPECT_EQ (messages.front(), msg (0x90, 0x00, 0x0C));
    EXPECT_EQ (messages.back(), msg (0x90, 0x77, 0x0C));

    for (size_t pad = 0; pad < 64; ++pad)
        EXPECT_EQ (messages[pad], msg (0x90, (int) (pad / 8 * 16 + pad % 8), 0x0C)) << "pad " << pad;

    EXPECT_EQ (grid.sent, grid.current);
}

TEST (LedGridDiff, UnchangedPictureSendsNothing)
{
    auto grid = settledGrid();
    juce::MidiBuffer buffer;

    EXPECT_EQ (grid.diff (buffer), 0);
    EXPECT_TRUE (buffer.isEmpty());

    // Rewriting a pad with the colour it already shows is no change either.
    grid.current[10] = glim::LedColour::off;
    EXPECT_EQ (grid.diff (buffer), 0);
    EXPECT_TRUE (buffer.isEmpty());
}

TEST (LedGridDiff, OnlyChangedPadsGoOutInWireOrder)
{
    auto grid = settledGrid();
    grid.current[7 * 8 + 7] = glim::LedColour::red;
    grid.current[2 * 8 + 5] = glim::LedColour::green;
    grid.current[0] = glim::LedColour::amber;

    juce::MidiBuffer buffer;
    EXPECT_EQ (grid.diff (buffer), 3);
    EXPECT_EQ (messagesOf (buffer),
               (std::vector<LedMessage>{ msg (0x90, 0x00, 63), msg (0x90, 0x25, 60), msg (0x90, 0x77, 15) }));

    // Going back to off is a change too.
    grid.current[0] = glim::LedColour::off;
    buffer.clear();
    EXPECT_EQ (grid.diff (buffer), 1);
    EXPECT_EQ (messagesOf (buffer), std::vector<LedMessage>{ msg (0x90, 0x00, 0x0C) });
}

TEST (LedGridDiff, CodeAbove127IsCappedOnTheWireButRemembered)
{
    auto grid = settledGrid();
    grid.current[5] = 200;

    juce::MidiBuffer buffer;
    EXPECT_EQ (grid.diff (buffer), 1);
    EXPECT_EQ (messagesOf (buffer), std::vector<LedMessage>{ msg (0x90, 0x05, 127) });
    EXPECT_EQ (grid.sent[5], 200);

    buffer.clear();
    EXPECT_EQ (grid.diff (buffer), 0);
}

TEST (LedGridControl, ResetDarkensBothPicturesSoNothingFollows)
{
    auto grid = settledGrid();
    grid.current[3] = glim::LedColour::red;
    grid.sent[9] = glim::LedColour::green;

    juce::MidiBuffer buffer;
    grid.appendReset (buffer);
    EXPECT_EQ (messagesOf (buffer), std::vector<LedMessage>{ msg (0xB0, 0x00, 0x00) });

    grid.clear();
    juce::MidiBuffer after;
    EXPECT_EQ (grid.diff (after), 0);
    EXPECT_TRUE (after.isEmpty());
}

TEST (LedGridControl, LayoutSelectAndInvalidateResendEveryPad)
{
    {
        auto grid = settledGrid();
        juce::MidiBuffer buffer;
        grid.appendLayoutSelect (buffer);
        EXPECT_EQ (messagesOf (buffer), std::vector<LedMessage>{ msg (0xB0, 0x00, 0x01) });
        EXPECT_EQ (grid.diff (buffer), 64);
    }
    {
        auto grid = settledGrid();
        grid.invalidate();
        juce::MidiBuffer buffer;
        EXPECT_EQ (grid.diff (buffer), 64);
    }
}

TEST (LedGridControl, TakeoverSequenceDarkensTheRoundButtons)
{
    auto grid = settledGrid();
    grid.current[20] = glim::LedColour::red;

    juce::MidiBuffer buffer;
    grid.appendTakeoverSequence (buffer);

    std::vector<LedMessage> expected{ msg (0xB0, 0x00, 0x00), msg (0xB0, 0x00, 0x01) };

    for (int controller = 104; controller <= 111; ++controller)
        expected.push_back (msg (0xB0, controller, 0x0C));

    for (const auto note : { 0x08, 0x18, 0x28, 0x38, 0x48, 0x58, 0x68, 0x78 })
        expected.push_back (msg (0x90, note, 0x0C));

    ASSERT_EQ (expected.size(), 18u);
    EXPECT_EQ (messagesOf (buffer), expected);

    for (size_t pad = 0; pad < 64; ++pad)
    {
        EXPECT_EQ (grid.current[pad], glim::LedColour::off);
        EXPECT_EQ (grid.sent[pad], glim::LedColour::unknown);
    }
}

TEST (LedGridWrite, LevelRowZeroOfColumnZeroLandsOnTheOrientedPad)
{
    struct Case
    {
        int orientation;
        int topNote;    // level row 0, the red LED
        int bottomNote; // level row 7, the first green LED to light
    };

    for (const auto c : { Case{ 0, 0, 112 }, Case{ 1, 119, 7 }, Case{ 2, 7, 0 }, Case{ 3, 112, 119 } })
    {
        glim::MeterRenderer meter;
        showFullPalette (meter, c.orientation);

        auto grid = settledGrid();
        grid.writeColumn (meter, 0, 0);

        juce::MidiBuffer buffer;
        EXPECT_EQ (grid.diff (buffer), 8) << "orientation " << c.orientation;

        const auto messages = messagesOf (buffer);
        const auto red =
            std::find_if (messages.begin(), messages.end(),
                          [] (const LedMessage& m) { return m.bytes[2] == glim::LedColour::red; });
        ASSERT_NE (red, messages.end()) << "orientation " << c.orientation;
        EXPECT_EQ (red->bytes[1], c.topNote) << "orientation " << c.orientation;

        const auto bottom = std::find_if (messages.begin(), messages.end(),
                                          [&] (const LedMessage& m) { return m.bytes[1] == c.bottomNote; });
        ASSERT_NE (bottom, messages.end()) << "orientation " << c.orientation;
        EXPECT_EQ (bottom->bytes[2], glim::LedColour::green) << "orientation " << c.orientation;
    }
}

TEST (LedGridWrite, WholeColumnFollowsTheOrientation)
{
    for (int orientation = 0; orientation < 4; ++orientation)
    {
        glim::MeterRenderer meter;
        showFullPalette (meter, orientation);

        LedGrid grid;
        grid.writeColumn (meter, 0, 5);

        int lit = 0;
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ (grid.current[(size_t) glim::orientedPadIndex (orientation, k, 5)],
                       meter.colours[(size_t) k])
                << "orientation " << orientation << " level row " << k;

        for (const auto code : grid.current)
            lit += code != glim::LedColour::off ? 1 : 0;

        EXPECT_EQ (lit, 8) << "orientation " << orientation;
    }
}

TEST (LedGridWrite, MeterColumnOutsideTheGridChangesNothing)
{
    for (int orientation = 0; orientation < 4; ++orientation)
    {
        for (const auto column : { -1, 8 })
        {
            glim::MeterRenderer meter;
            showFullPalette (meter, orientation);

            LedGrid grid;
            grid.writeColumn (meter, 0, column);

            for (const auto code : grid.current)
                EXPECT_EQ (code, glim::LedColour::off)
                    << "orientation " << orientation << " column " << column;
        }
    }
}

TEST (LedGridWrite, RowsOutsideTheGridAreIgnored)
{
    const uint8_t codes[8] = { 15, 47, 63, 62, 60, 60, 60, 60 };

    LedGrid grid;
    grid.writeRow (-1, codes);
    grid.writeRow (8, codes);

    for (const auto code : grid.current)
        EXPECT_EQ (code, glim::LedColour::off);

    grid.writeRow (6, codes);

    for (int column = 0; column < 8; ++column)
        EXPECT_EQ (grid.current[(size_t) (6 * 8 + column)], codes[column]);

    grid.clear();

    for (const auto code : grid.current)
        EXPECT_EQ (code, glim::LedColour::off);
}

TEST (LedGridPacing, FramesFollowTheSampleCount)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        int blockSize;
        bool pacing;
        std::vector<bool> expected;
    };

    const std::vector<Case> cases{
        // 800 samples a frame: the remainder carries, so two frames can follow each other.
        { "48000/512",
          48000.0,
          512,
          true,
          { false, true, false, true, true, false, true, true, false, true } },
        // 735 samples a frame: the third block is the first to render.
        { "44100/256", 44100.0, 256, true, { false, false, true, false, false, true, false, false, true } },
        // Blocks longer than a frame render every time, one frame each.
        { "44100/2048", 44100.0, 2048, true, { true, true, true, true } },
        { "no pacing", 48000.0, 512, false, { true, true, true, true, true } },
        // A zero sample rate makes the interval 0, so every block renders.
        { "rate 0", 0.0, 512, true, { true, true, true } },
    };

    for (const auto& c : cases)
    {
        LedGrid grid;
        grid.frameRate = 60.0f;
        grid.pacingEnabled = c.pacing;

        std::vector<bool> results;
        for (size_t i = 0; i < c.expected.size(); ++i)
            results.push_back (grid.shouldRenderFrame (c.sampleRate, c.blockSize));

        EXPECT_EQ (results, c.expected) << c.name;
    }
}

TEST (LedGridPacing, LongBlocksLetTheSurplusGrow)
{
    LedGrid grid;
    grid.frameRate = 60.0f;

    for (int i = 1; i <= 4; ++i)
    {
        EXPECT_TRUE (grid.shouldRenderFrame (44100.0, 2048));
        EXPECT_DOUBLE_EQ (grid.samplesPerFrame, 735.0);
        EXPECT_DOUBLE_EQ (grid.sampleAccumulator, i * (2048.0 - 735.0));
    }
}
