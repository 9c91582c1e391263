#pragma once

#include "core/LaunchpadMidi.h"
#include "core/LedColour.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace glim
{

class MeterRenderer;

/** 64 colour codes indexed row * 8 + column, row 0 at the top. */
using LedFrame = std::array<uint8_t, 64>;

/** Eight colour codes of one meter column, index 0 at the top (loud end). */
using LedColumn = std::array<uint8_t, 8>;

/** Pad index of meter cell (levelRow, meterColumn) in an orientation (0..3), or -1 when it falls
    outside the 8 x 8 pads or the orientation is unknown. */
int orientedPadIndex (int orientation, int levelRow, int meterColumn) noexcept;

/** Writes a column into a 64-cell frame as meter column `position` (0..7) in an orientation. */
void placeColumn (LedFrame& frame, const LedColumn& leds, int position, int orientation) noexcept;

/**
    The picture of the 64 pad LEDs and the picture last sent to the device. Turns changes into
    note-ons in the X-Y layout and paces frames. Touched by one thread only; no heap storage.
*/
class LedGrid
{
public:
    LedGrid() noexcept;

    static uint8_t padNote (int row, int column) noexcept { return (uint8_t) (row * 16 + column); }

    void writeColumn (const MeterRenderer& meter, int channel, int meterColumn) noexcept;
    void writeRow (int row, const uint8_t* codes) noexcept;
    void clear() noexcept;
    void invalidate() noexcept;

    /** Appends one note-on per changed pad, top-left first; returns the number appended. */
    int diff (juce::MidiBuffer& buffer);

    void appendReset (juce::MidiBuffer& buffer);
    void appendLayoutSelect (juce::MidiBuffer& buffer);
    void appendTakeoverSequence (juce::MidiBuffer& buffer);

    bool shouldRenderFrame (double sampleRate, int numSamples) noexcept;

    float frameRate = 30.0f;
    bool pacingEnabled = true;
    LedFrame current;
    LedFrame sent;
    double sampleAccumulator = 0.0;
    double samplesPerFrame = 0.0;
};

} // namespace glim
