#include "core/LedGrid.h"

#include "core/MeterRenderer.h"

namespace glim
{

namespace
{
void appendShort (juce::MidiBuffer& buffer, uint8_t b0, uint8_t b1, uint8_t b2)
{
    const uint8_t bytes[3] = { b0, b1, b2 };
    buffer.addEvent (bytes, 3, 0);
}
} // namespace

int orientedPadIndex (int orientation, int levelRow, int meterColumn) noexcept
{
    int padRow = 0, padColumn = 0;

    // clang-format off
    switch (orientation)
    {
        case 0: padRow = levelRow;        padColumn = meterColumn;     break;
        case 1: padRow = 7 - levelRow;    padColumn = 7 - meterColumn; break;
        case 2: padRow = meterColumn;     padColumn = 7 - levelRow;    break;
        case 3: padRow = 7 - meterColumn; padColumn = levelRow;        break;
        default: return -1;
    }
    // clang-format on

    if (padRow < 0 || padRow > 7 || padColumn < 0 || padColumn > 7)
        return -1;

    return padRow * 8 + padColumn;
}

void placeColumn (LedFrame& frame, const LedColumn& leds, int position, int orientation) noexcept
{
    for (int k = 0; k < 8; ++k)
        if (const auto pad = orientedPadIndex (orientation, k, position); pad >= 0)
            frame[(size_t) pad] = leds[(size_t) k];
}

LedGrid::LedGrid() noexcept
{
    current.fill (LedColour::off);
    sent.fill (LedColour::unknown);
}

void LedGrid::writeColumn (const MeterRenderer& meter, int channel, int meterColumn) noexcept
{
    placeColumn (current, meter.renderColumn (channel), meterColumn, meter.orientation.load());
}

void LedGrid::writeRow (int row, const uint8_t* codes) noexcept
{
    if (row < 0 || row > 7 || codes == nullptr)
        return;

    std::copy (codes, codes + 8, current.begin() + row * 8);
}

void LedGrid::clear() noexcept
{
    current.fill (LedColour::off);
}

void LedGrid::invalidate() noexcept
{
    sent.fill (LedColour::unknown);
}

int LedGrid::diff (juce::MidiBuffer& buffer)
{
    int count = 0;

    for (int row = 0; row < 8; ++row)
    {
        for (int column = 0; column < 8; ++column)
        {
            const auto pad = (size_t) (row * 8 + column);

            if (current[pad] == sent[pad])
                continue;

            const auto velocity = (uint8_t) std::min<int> (current[pad], 127);
            appendShort (buffer, LaunchpadMidi::noteOn, (uint8_t) (padNote (row, column) & 0x7f), velocity);
            sent[pad] = current[pad];
            ++count;
        }
    }

    return count;
}

void LedGrid::appendReset (juce::MidiBuffer& buffer)
{
    appendShort (buffer, LaunchpadMidi::controller, 0, LaunchpadMidi::resetValue);
    current.fill (LedColour::off);
    sent.fill (LedColour::off);
}

void LedGrid::appendLayoutSelect (juce::MidiBuffer& buffer)
{
    appendShort (buffer, LaunchpadMidi::controller, 0, LaunchpadMidi::layoutSelectValue);
    invalidate();
}

void LedGrid::appendTakeoverSequence (juce::MidiBuffer& buffer)
{
    appendReset (buffer);
    appendLayoutSelect (buffer);

    for (int i = 0; i < 8; ++i)
        appendShort (buffer, LaunchpadMidi::controller,
                     (uint8_t) (LaunchpadMidi::firstTopButtonController + i), LedColour::off);

    // The right-hand round buttons sit in column 8 of the X-Y layout.
    for (int row = 0; row < 8; ++row)
        appendShort (buffer, LaunchpadMidi::noteOn, padNote (row, LaunchpadMidi::sideButtonColumn),
                     LedColour::off);
}

bool LedGrid::shouldRenderFrame (double sampleRate, int numSamples) noexcept
{
    if (! pacingEnabled)
        return true;

    samplesPerFrame = sampleRate / (double) frameRate;
    sampleAccumulator += numSamples;

    if (sampleAccumulator >= samplesPerFrame)
    {
        // One frame per call at most: the remainder carries over.
        sampleAccumulator -= samplesPerFrame;
        return true;
    }

    return false;
}

} // namespace glim
