#include "processor/AppProcessor.h"
#include "testing/MessageDispatch.h"
#include "testing/TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

using namespace glim::testing_support;

using glim::AppProcessor;
using glim::LedFrame;
using glim::LedMessage;
using glim::MeterColumn;

namespace
{

constexpr uint8_t o = glim::LedColour::off;

// Default range (floor -23.4 dB, ceiling +12 dB): full scale lights six LEDs, -12 dB three.
const MeterColumn fullScaleColumn{ o, o, 63, 62, 60, 60, 60, 60 };
const MeterColumn minus12DbColumn{ o, o, o, o, o, 60, 60, 60 };
const float minus12Db = std::pow (10.0f, -12.0f / 20.0f);

LedMessage msg (int b0, int b1, int b2)
{
    return LedMessage::fromBytes ((uint8_t) b0, (uint8_t) b1, (uint8_t) b2);
}

/** What the Launchpad shows after receiving the messages, by pad index. */
struct DevicePicture
{
    DevicePicture() { pads.fill (0); }

    void apply (const std::vector<LedMessage>& messages)
    {
        for (const auto& m : messages)
        {
            if (m.bytes[0] == 0xB0 && m.bytes[1] == 0 && m.bytes[2] == 0)
                pads.fill (o);
            else if (m.bytes[0] == 0x90 && m.bytes[1] % 16 < 8)
                pads[(size_t) (m.bytes[1] / 16 * 8 + m.bytes[1] % 16)] = m.bytes[2];
        }
    }

    MeterColumn gridColumn (int column) const
    {
        MeterColumn codes;
        for (size_t row = 0; row < 8; ++row)
            codes[row] = pads[row * 8 + (size_t) column];
        return codes;
    }

    LedFrame pads;
};

/** The upright picture with the given columns and every other pad off. */
LedFrame pictureWith (const std::map<int, MeterColumn>& columns)
{
    LedFrame frame;
    frame.fill (o);

    for (const auto& [column, codes] : columns)
        for (size_t row = 0; row < 8; ++row)
            frame[row * 8 + (size_t) column] = codes[row];

    return frame;
}

/** A prepared processor, fed constant blocks, with the picture its messages paint. */
class Harness
{
public:
    Harness (double rate, int blockSize)
    {
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    void set (const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** Runs one block and returns what it queued. The audio must come out silent and the host's
        MIDI buffer empty, whatever the block did. */
    std::vector<LedMessage> run (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

        processor.processBlock (buffer, midi);

        EXPECT_TRUE (midi.isEmpty());
        EXPECT_TRUE (isSilent (buffer));
        return take();
    }

    /** A block whose channels hold constant magnitudes, alternating in sign. */
    std::vector<LedMessage> run (const std::vector<float>& values, int numSamples)
    {
        juce::AudioBuffer<float> buffer ((int) values.size(), numSamples);

        for (size_t c = 0; c < values.size(); ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample ((int) c, i, i % 2 == 0 ? values[c] : -values[c]);

        return run (buffer);
    }

    std::vector<LedMessage> take()
    {
        std::vector<LedMessage> messages;
        processor.takeOutgoing (messages);
        device.apply (messages);
        return messages;
    }

    float level (int channel) const { return processor.getMeter().channels[(size_t) channel].level.load(); }

    static bool isSilent (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (std::abs (buffer.getSample (c, i)) > 0.0f || std::isnan (buffer.getSample (c, i)))
                    return false;

        return true;
    }

    AppProcessor processor;
    DevicePicture device;
};

} // namespace

TEST (ProcessBlockStartUp, FirstBlocksSelectTheLayoutThenPaintEveryPad)
{
    Harness h (44100.0, 256);

    EXPECT_EQ (h.run ({ 0.0f, 0.0f }, 256), std::vector<LedMessage>{ msg (0xB0, 0x00, 0x01) });
    EXPECT_FALSE (h.processor.isLayoutSelectPending());
    EXPECT_TRUE (h.run ({ 0.0f, 0.0f }, 256).empty());

    const auto third = h.run ({ 0.0f, 0.0f }, 256);
    ASSERT_EQ (third.size(), 64u);

    for (size_t pad = 0; pad < 64; ++pad)
        EXPECT_EQ (third[pad], msg (0x90, (int) (pad / 8 * 16 + pad % 8), 0x0C)) << "pad " << pad;

    // Nothing changed since: later frames put nothing on the wire.
    for (int block = 0; block < 6; ++block)
        EXPECT_TRUE (h.run ({ 0.0f, 0.0f }, 256).empty()) << "block " << block;
}

TEST (ProcessBlockStartUp, FramesArePacedToSixtyASecond)
{
    // 800 samples a frame at 48000 Hz. The level rises by one LED every block, so every
    // rendered frame has news and a paced-out block queues nothing.
    Harness h (48000.0, 512);
    h.run ({ 0.0f, 0.0f }, 512); // layout select only
    ASSERT_EQ (h.run ({ 0.0f, 0.0f }, 512).size(), 64u);

    std::vector<bool> sent;
    for (int lit = 1; lit <= 8; ++lit)
    {
        const auto db = -23.4f + 4.425f * (float) (lit - 1) + 0.1f;
        sent.push_back (! h.run ({ std::pow (10.0f, db / 20.0f), 0.0f }, 512).empty());
    }

    EXPECT_EQ (sent, (std::vector<bool>{ false, true, true, false, true, true, false, true }));
}

TEST (ProcessBlockLevels, FullScaleLightsSixLedsInTheDefaultRange)
{
    Harness h (44100.0, 1024);
    h.run ({ 1.0f, 1.0f }, 1024);

    EXPECT_FLOAT_EQ (h.level (0), 1.0f);
    EXPECT_FLOAT_EQ (h.level (1), 1.0f);
    EXPECT_EQ (h.device.pads, pictureWith ({ { 3, fullScaleColumn }, { 4, fullScaleColumn } }));
}

TEST (ProcessBlockLevels, BoostAndMonoSumShapeWhatIsMeasured)
{
    struct Case
    {
        const char* name;
        float boostDb;
        bool mono;
        std::vector<float> input; // left, right: constant values, same sign
        float left, right;
    };

    const auto db12 = std::pow (10.0f, 12.0f / 20.0f);
    const auto db47_5 = std::pow (10.0f, 47.5f / 20.0f);

    const std::vector<Case> cases{
        { "no boost", 0.0f, false, { 0.1f, 0.05f }, 0.1f, 0.05f },
        { "12 dB", 12.0f, false, { 0.1f, 0.05f }, 0.1f * db12, 0.05f * db12 },
        { "47.5 dB", 47.5f, false, { 0.001f, 0.0001f }, 0.001f * db47_5, 0.0001f * db47_5 },
        { "mono cancels opposite channels", 0.0f, true, { 1.0f, -1.0f }, 0.0f, 0.0f },
        { "mono off keeps them", 0.0f, false, { 1.0f, -1.0f }, 1.0f, 1.0f },
        { "mono averages", 0.0f, true, { 0.8f, 0.2f }, 0.5f, 0.5f },
        { "boost before the mean", 12.0f, true, { 0.2f, 0.0f }, 0.1f * db12, 0.1f * db12 },
    };

    for (const auto& c : cases)
    {
        Harness h (44100.0, 256);
        h.set (glim::ParamIds::boostDb, c.boostDb);
        h.set (glim::ParamIds::monoSum, c.mono ? 1.0f : 0.0f);

        juce::AudioBuffer<float> buffer (2, 256);
        for (int i = 0; i < 256; ++i)
        {
            buffer.setSample (0, i, c.input[0]);
            buffer.setSample (1, i, c.input[1]);
        }

        h.run (buffer);
        EXPECT_NEAR (h.level (0), c.left, 1.0e-6f * std::max (1.0f, c.left)) << c.name;
        EXPECT_NEAR (h.level (1), c.right, 1.0e-6f * std::max (1.0f, c.right)) << c.name;
    }
}

TEST (ProcessBlockLevels, EmptyAndNaNBlocksLeaveThePeakAlone)
{
    Harness h (44100.0, 256);
    h.run ({ 0.5f, 0.25f }, 256);

    h.run ({ 0.0f, 0.0f }, 0);
    EXPECT_FLOAT_EQ (h.level (0), 0.5f);
    EXPECT_FLOAT_EQ (h.level (1), 0.25f);

    // NaNs among louder samples: the loud ones still count, the NaNs never do.
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.75f);
    buffer.setSample (1, 17, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 18, 0.9f);

    h.run (buffer);
    EXPECT_FLOAT_EQ (h.level (0), 0.75f);
    EXPECT_FLOAT_EQ (h.level (1), 0.9f);
}

TEST (ProcessBlockLevels, ReleaseFallsToAThirdInThreeHundredMilliseconds)
{
    Harness h (44100.0, 441);
    h.run ({ 1.0f, 1.0f }, 441);

    for (int block = 0; block < 30; ++block)
        h.run ({ 0.0f, 0.0f }, 441);

    EXPECT_NEAR (h.level (0), std::exp (-1.0f), 0.002f);
    EXPECT_NEAR (h.level (1), std::exp (-1.0f), 0.002f);

    h.run ({ 0.6f, 0.0f }, 441);
    EXPECT_FLOAT_EQ (h.level (0), 0.6f);
}

TEST (ProcessBlockStyles, ChannelsLandInTheStyleColumns)
{
    struct Case
    {
        const char* name;
        int style;
        int numChannels;
        int orientation;
        std::map<int, MeterColumn> columns; // upright: meter column to LED colours
    };

    const auto a = fullScaleColumn, b = minus12DbColumn;
    const std::map<int, MeterColumn> wide{ { 0, a }, { 1, a }, { 2, a }, { 3, a },
                                           { 4, b }, { 5, b }, { 6, b }, { 7, b } };

    const std::vector<Case> cases{
        { "Left", 0, 2, 0, { { 0, a }, { 1, b } } },
        { "Center", 1, 2, 0, { { 3, a }, { 4, b } } },
        { "Right", 2, 2, 0, { { 6, a }, { 7, b } } },
        { "Wide", 3, 2, 0, wide },
        { "Butterfly", 4, 2, 0, { { 3, a }, { 4, b } } },
        { "Left, one channel", 0, 1, 0, { { 0, a } } },
        { "Center, one channel", 1, 1, 0, { { 3, a } } },
        { "Right, one channel", 2, 1, 0, { { 6, a } } },
        { "Wide, one channel", 3, 1, 0, { { 0, a }, { 1, a }, { 2, a }, { 3, a } } },
        { "Butterfly, one channel", 4, 1, 0, { { 3, a }, { 4, a } } },
        // A third channel is silenced but neither measured nor shown.
        { "Center, three channels", 1, 3, 0, { { 3, a }, { 4, b } } },
        { "Wide, three channels", 3, 3, 0, wide },
        { "Right, Top to Bottom", 2, 2, 1, { { 6, a }, { 7, b } } },
        { "Butterfly, Left to Right", 4, 2, 2, { { 3, a }, { 4, b } } },
        { "Wide, Right to Left", 3, 2, 3, wide },
    };

    for (const auto& c : cases)
    {
        // Blocks shorter than the trail's 100 ms step keep the Butterfly trail dark.
        Harness h (44100.0, 1024);
        h.set (glim::ParamIds::meterStyle, (float) c.style);
        h.set (glim::ParamIds::orientation, (float) c.orientation);

        std::vector<float> values{ 1.0f, minus12Db, 1.0f };
        values.resize ((size_t) c.numChannels);
        h.run (values, 1024);

        const auto upright = pictureWith (c.columns);
        LedFrame expected;
        for (int k = 0; k < 8; ++k)
            for (int column = 0; column < 8; ++column)
                expected[(size_t) glim::orientedPadIndex (c.orientation, k, column)] =
                    upright[(size_t) (k * 8 + column)];

        EXPECT_EQ (h.device.pads, expected) << c.name;
    }
}

TEST (ProcessBlockStyles, TopToBottomPutsLeftAtTheRightEdgeHangingDown)
{
    Harness h (44100.0, 1024);
    h.set (glim::ParamIds::meterStyle, (float) glim::MeterStyle::left);
    h.set (glim::ParamIds::orientation, 1.0f);
    h.run ({ 1.0f, minus12Db }, 1024);

    EXPECT_EQ (h.device.pads, pictureWith ({ { 7, { 60, 60, 60, 60, 62, 63, o, o } },
                                             { 6, { 60, 60, 60, o, o, o, o, o } } }));
}

TEST (ProcessBlockStyles, ButterflyMonoMirrorsAndTheTrailFollows)
{
    // 4410-sample blocks are one trail step each at 44100 Hz.
    Harness h (44100.0, 4410);
    h.set (glim::ParamIds::meterStyle, (float) glim::MeterStyle::butterfly);

    // A loud right channel first, so that its level and trail differ from the left's when mono
    // comes on: the right half must then show the left channel, not what is left of the right.
    for (int block = 0; block < 4; ++block)
        h.run ({ 0.05f, 1.0f }, 4410);

    h.set (glim::ParamIds::monoSum, 1.0f);

    const float levels[] = { 1.0f, 0.3f, 0.05f, 0.6f, 0.0f };

    for (const auto value : levels)
    {
        const auto previousNewest = h.processor.getTrail().column (0, 0);
        h.run ({ value, value * 0.5f }, 4410);

        EXPECT_EQ (h.processor.getTrail().column (0, 0), h.processor.getMeter().renderColumn (0)) << value;
        EXPECT_EQ (h.processor.getTrail().column (0, 1), previousNewest) << value;

        for (size_t row = 0; row < 8; ++row)
            for (size_t column = 0; column < 4; ++column)
                EXPECT_EQ (h.device.pads[row * 8 + 7 - column], h.device.pads[row * 8 + column])
                    << value << ": row " << row << " column " << column;
    }

    // The device shows the trail's own picture, live columns and all three ages.
    LedFrame expected;
    h.processor.getTrail().render (expected, h.processor.getMeter(), 0, true);
    EXPECT_EQ (h.device.pads, expected);
    EXPECT_NE (h.device.gridColumn (0), MeterColumn ({ o, o, o, o, o, o, o, o }));
}

TEST (ProcessBlockStyles, TrailOnlyMovesInTheButterflyStyle)
{
    Harness h (44100.0, 4410);
    h.set (glim::ParamIds::meterStyle, (float) glim::MeterStyle::center);

    for (int block = 0; block < 5; ++block)
        h.run ({ 1.0f, 1.0f }, 4410);

    EXPECT_EQ (h.processor.getTrail().column (0, 0), MeterColumn ({ o, o, o, o, o, o, o, o }));
    EXPECT_DOUBLE_EQ (h.processor.getTrail().sampleAccumulator, 0.0);
}

TEST (ProcessBlockRequests, SuspendedBlocksAreSilentAndQueueNothing)
{
    Harness h (44100.0, 1024);
    h.processor.setSuspended (true);
    h.set (glim::ParamIds::meterStyle, (float) glim::MeterStyle::wide);

    for (int block = 0; block < 3; ++block)
        EXPECT_TRUE (h.run ({ 1.0f, 1.0f }, 1024).empty());

    // Not measured, not synced, and the layout select still waits for the first real block.
    EXPECT_FLOAT_EQ (h.level (0), 0.0f);
    EXPECT_EQ (h.processor.getActiveStyle(), glim::MeterStyle::center);
    EXPECT_TRUE (h.processor.isLayoutSelectPending());

    h.processor.setSuspended (false);
    const auto messages = h.run ({ 1.0f, 1.0f }, 1024);
    ASSERT_FALSE (messages.empty());
    EXPECT_EQ (messages.front(), msg (0xB0, 0x00, 0x01));
    EXPECT_EQ (h.processor.getActiveStyle(), glim::MeterStyle::wide);
}

TEST (ProcessBlockRequests, ResetSendsOnlyTheResetThenOnlyLitPads)
{
    Harness h (44100.0, 1024);
    h.run ({ 1.0f, 1.0f }, 1024);

    h.processor.requestReset();
    EXPECT_EQ (h.run ({ 1.0f, 1.0f }, 1024), std::vector<LedMessage>{ msg (0xB0, 0x00, 0x00) });
    EXPECT_FALSE (h.processor.isResetRequested());

    const auto next = h.run ({ 1.0f, 1.0f }, 1024);
    EXPECT_EQ (next.size(), 12u);

    for (const auto& m : next)
        EXPECT_NE (m.bytes[2], o);

    EXPECT_EQ (h.device.pads, pictureWith ({ { 3, fullScaleColumn }, { 4, fullScaleColumn } }));
}

TEST (ProcessBlockRequests, ResetOnTheFirstBlockFollowsTheLayoutSelect)
{
    Harness h (44100.0, 1024);
    h.processor.requestReset();

    EXPECT_EQ (h.run ({ 1.0f, 1.0f }, 1024),
               (std::vector<LedMessage>{ msg (0xB0, 0x00, 0x01), msg (0xB0, 0x00, 0x00) }));
}

TEST (ProcessBlockRequests, ResendAllRepaintsEveryPadOnce)
{
    Harness h (44100.0, 1024);
    h.run ({ 1.0f, 1.0f }, 1024);

    // A reset block leaves the request for the block after it.
    h.processor.requestFullRepaint();
    h.processor.requestReset();
    h.run ({ 1.0f, 1.0f }, 1024);
    EXPECT_TRUE (h.processor.isFullRepaintRequested());

    EXPECT_EQ (h.run ({ 1.0f, 1.0f }, 1024).size(), 64u);
    EXPECT_FALSE (h.processor.isFullRepaintRequested());
    EXPECT_TRUE (h.run ({ 1.0f, 1.0f }, 1024).empty());
}

TEST (ProcessBlockRequests, FullQueueDropsWhatDoesNotFitAndTheDeviceStillEndsWithThePicture)
{
    for (const bool resetMeanwhile : { false, true })
    {
        SCOPED_TRACE (resetMeanwhile ? "a reset asked for while the queue is full"
                                     : "the picture changing while the queue is full");
        Harness h (44100.0, 1024);
        h.run ({ 0.0f, 0.0f }, 1024);

        const auto runUntaken = [&h] (float magnitude)
        {
            auto buffer = alternatingBlock (2, 1024, magnitude);
            juce::MidiBuffer midi;
            h.processor.processBlock (buffer, midi);
        };

        // The message thread takes nothing for a long while. Every frame of a loud spell repaints
        // every pad, far more than the queue holds; then the meter falls in silence, and what it
        // sends for that finds the queue full.
        constexpr int loudBlocks = 200;

        for (int block = 0; block < loudBlocks; ++block)
        {
            h.processor.requestFullRepaint();
            runUntaken (1.0f);
        }

        if (resetMeanwhile)
            h.processor.requestReset();

        for (int block = 0; block < 100; ++block)
            runUntaken (0.0f);

        const auto taken = h.take();
        EXPECT_GE (taken.size(), AppProcessor::outgoingBytes / 7) << "the queue holds what it promises";
        EXPECT_LT (taken.size(), (size_t) loudBlocks * 64) << "the queue did not fill";

        // Once the queue is taken, the reset goes out first, and the device shows the picture.
        const auto next = h.run ({ 0.0f, 0.0f }, 1024);

        if (resetMeanwhile)
        {
            ASSERT_FALSE (next.empty());
            EXPECT_EQ (next[0], msg (0xB0, 0, 0));
        }

        h.run ({ 0.0f, 0.0f }, 1024);
        EXPECT_EQ (h.device.pads, h.processor.getDevicePicture());
    }
}

//==============================================================================
namespace
{
struct WakeCounter : public glim::WakeSignal::Listener
{
    void wakeSignalled() override { ++calls; }
    int calls = 0;
};
} // namespace

TEST (ProcessBlockWake, QueuedMessagesAndParameterChangesWakeTheIdleTicks)
{
    Harness h (44100.0, 256);
    WakeCounter counter;
    auto& wake = h.processor.getWakeSignal();
    wake.addListener (&counter);

    auto runBlock = [&h] (float magnitude)
    {
        auto buffer = alternatingBlock (2, 256, magnitude);
        juce::MidiBuffer midi;
        h.processor.processBlock (buffer, midi);
    };

    // Start-up: the layout select, then every pad, then a still picture.
    for (int block = 0; block < 8; ++block)
        runBlock (0.0f);
    h.take();
    EXPECT_FALSE (h.processor.hasOutgoing());

    wake.arm();
    for (int block = 0; block < 8; ++block)
        runBlock (0.0f);
    dispatchMessagesFor (50);
    EXPECT_EQ (counter.calls, 0) << "a still picture queues nothing and wakes nobody";
    EXPECT_FALSE (h.processor.hasOutgoing());

    for (int block = 0; block < 4; ++block)
        runBlock (1.0f);
    EXPECT_TRUE (h.processor.hasOutgoing()) << "a frame, after at most 735 samples, lit the meter";
    EXPECT_TRUE (dispatchMessagesUntil ([&counter] { return counter.calls == 1; }));
    h.take();
    EXPECT_FALSE (h.processor.hasOutgoing());

    wake.arm();
    h.set (glim::ParamIds::boostDb, 6.0f);
    EXPECT_TRUE (dispatchMessagesUntil ([&counter] { return counter.calls == 2; }));

    wake.removeListener (&counter);
}
