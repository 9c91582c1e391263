#include "testing/McuMeterStream.h"

#include "core/McuMeterDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using glim::McuMeterDecoder;
using glim::McuMeterStream;

namespace
{
juce::MidiMessage asMessage (const glim::MidiBytes& bytes)
{
    return juce::MidiMessage (bytes.data(), (int) bytes.size());
}

/** A little over a minute of meters at the 30 steps a second of a DAW. */
constexpr int minuteOfSteps = 2000;
} // namespace

TEST (McuMeterStream, EachStepMetersEveryStripInOrderThenOnlyMackieMessagesOfTheFirstEightStrips)
{
    McuMeterStream stream;

    for (int step = 0; step < minuteOfSteps; ++step)
    {
        const auto messages = stream.nextStep();
        ASSERT_GE (messages.size(), (size_t) McuMeterDecoder::numStrips);

        for (size_t i = 0; i < messages.size(); ++i)
        {
            const auto message = asMessage (messages[i]);
            SCOPED_TRACE ("step " + std::to_string (step) + ": " + message.getDescription().toStdString());

            if (i < (size_t) McuMeterDecoder::numStrips)
            {
                ASSERT_TRUE (message.isChannelPressure());
                EXPECT_EQ (message.getChannelPressureValue() / 16, (int) i);
                EXPECT_LE (message.getChannelPressureValue() % 16, McuMeterDecoder::maxLevel);
            }
            else if (message.isChannelPressure())
            {
                const auto value = message.getChannelPressureValue() % 16;
                EXPECT_TRUE (value == McuMeterDecoder::setOverload
                             || value == McuMeterDecoder::clearOverload);
            }
            else
            {
                ASSERT_TRUE (message.isNoteOnOrOff());
                EXPECT_LT (message.getNoteNumber(), McuMeterDecoder::numStrips);
                EXPECT_TRUE (message.getVelocity() == 0 || message.getVelocity() == 127);
            }
        }
    }
}

TEST (McuMeterStream, WithinAMinuteEveryStripFallsSilentAndReachesTheTopAndEveryEventHappens)
{
    McuMeterStream stream;
    std::array<int, McuMeterDecoder::numStrips> lowest, highest;
    lowest.fill (McuMeterDecoder::maxLevel);
    highest.fill (0);
    int overloads = 0, clears = 0, arms = 0, disarms = 0;

    for (int step = 0; step < minuteOfSteps; ++step)
    {
        for (const auto& bytes : stream.nextStep())
        {
            const auto message = asMessage (bytes);

            if (message.isNoteOnOrOff())
            {
                ++(message.getVelocity() > 0 ? arms : disarms);
                continue;
            }

            const auto strip = (size_t) (message.getChannelPressureValue() / 16);
            const auto value = message.getChannelPressureValue() % 16;

            if (value == McuMeterDecoder::setOverload)
                ++overloads;
            else if (value == McuMeterDecoder::clearOverload)
                ++clears;
            else
            {
                lowest[strip] = std::min (lowest[strip], value);
                highest[strip] = std::max (highest[strip], value);
            }
        }
    }

    for (size_t strip = 0; strip < lowest.size(); ++strip)
    {
        EXPECT_LE (lowest[strip], 1) << "strip " << strip;
        EXPECT_GE (highest[strip], McuMeterDecoder::maxLevel - 1) << "strip " << strip;
    }

    EXPECT_GT (overloads, 0);
    EXPECT_GT (clears, 0);
    EXPECT_GT (arms, 0);
    EXPECT_GT (disarms, 0);
}

TEST (McuMeterStream, TheSameSeedGivesTheSameStreamAndAnotherSeedAnother)
{
    McuMeterStream first (7), again (7), other (8);
    bool differs = false;

    for (int step = 0; step < 100; ++step)
    {
        const auto messages = first.nextStep();
        EXPECT_EQ (messages, again.nextStep());
        differs = differs || messages != other.nextStep();
    }

    EXPECT_TRUE (differs);
}
