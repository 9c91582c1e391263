#pragma once

#include "core/LedGrid.h"
#include "core/MillisecondClock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace glim
{

/**
    The Mackie Control meter, overload and record-arm state of the first eight strips, with a
    fall-off of its own, drawn as eight meter columns.

    handleMessage runs on the MIDI input thread; render and snapshot on the message thread. The
    values the two threads share are individually atomic with relaxed ordering: a render that sees
    a change one tick late is harmless.
*/
class McuMeterDecoder
{
public:
    using Clock = MillisecondClock;

    /** Writes one traffic line; MIDI input thread. */
    using LogFunction = std::function<void (const juce::String&)>;

    static constexpr int numStrips = 8;

    /** A channel-pressure meter's low nibble: levels 0..maxLevel, or an overload flag change. */
    static constexpr int maxLevel = 13;
    static constexpr int setOverload = 14;
    static constexpr int clearOverload = 15;
    static constexpr double silenceMs = 3000.0;
    static constexpr double fallPerSecond = 120.0;

    /** First lit level row for a rounded level 0..13; 8 means none. */
    static constexpr std::array<int, maxLevel + 1> firstLitRow{ 8, 7, 6, 5, 4, 3, 3, 2, 2, 2, 1, 1, 0, 0 };

    /** The clock defaults to juce::Time::getMillisecondCounterHiRes, the log to JUCE's logger. */
    explicit McuMeterDecoder (Clock clock = {}, LogFunction logToUse = {});

    /** Updates the state from one message of the virtual port. MIDI input thread. */
    void handleMessage (const juce::MidiMessage& message);

    /** Falls off the shown levels and draws the strips into grid.current; false when the grid
        was blanked because no meter message arrived in the last 3 seconds. */
    bool render (LedGrid& grid, int orientation);

    /** The unrotated picture of the last render: entry row * 8 + strip. Advances nothing. */
    LedFrame snapshot() const;

    /** The eight colour codes of one strip, top cell first. */
    static LedColumn columnPattern (double displayLevel, bool clip, bool armed) noexcept;

    std::atomic<bool> logTraffic{ false };

private:
    /** The column pattern of a strip as it is shown now. */
    LedColumn shownPattern (int strip) const;

    Clock clock;
    LogFunction logLine;

    // Written by the MIDI thread, read by the message thread.
    std::array<std::atomic<uint8_t>, numStrips> level{};
    std::array<std::atomic<bool>, numStrips> clip{};
    std::array<std::atomic<bool>, numStrips> armed{};
    std::atomic<double> lastMessageMs{ 0.0 };

    // Message thread only.
    std::array<double, numStrips> displayLevel{};
    double lastRenderMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (McuMeterDecoder)
};

} // namespace glim
