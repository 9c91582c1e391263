// The Mackie Control decoder fed an arbitrary MIDI byte stream (running status as on the wire),
// rendered now and then in every orientation: whatever arrives, the strips only ever show a
// column the decoder can draw for a level 0..13, and only palette codes reach the pads.
#include "FuzzSupport.h"
#include "core/McuMeterDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <set>

namespace
{
/** Every column the decoder may show: each rounded level, with and without overload and arm. */
std::set<glim::LedColumn> drawableColumns()
{
    std::set<glim::LedColumn> columns;

    for (int level = 0; level <= 13; ++level)
        for (const bool clip : { false, true })
            for (const bool armed : { false, true })
                columns.insert (glim::McuMeterDecoder::columnPattern ((double) level, clip, armed));

    return columns;
}

bool isPaletteCode (uint8_t code)
{
    if (code == glim::LedColour::off)
        return true;

    for (const auto colour : glim::LedColour::meterPalette)
        if (code == colour)
            return true;

    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto columns = drawableColumns();

    double now = 1000.0;
    glim::McuMeterDecoder decoder ([&now] { return now; }, [] (const juce::String&) {});
    decoder.logTraffic = size > 0 && (data[0] & 1) != 0;
    glim::LedGrid grid;

    int used = 0;
    uint8_t runningStatus = 0;
    int position = 0;

    while (position < (int) size)
    {
        const juce::MidiMessage message (data + position, (int) size - position, used, runningStatus, 0.0,
                                         false);

        if (used <= 0)
            break;

        position += used;
        runningStatus = message.getRawDataSize() > 0 && message.getRawData()[0] < 0xf0
                            ? message.getRawData()[0]
                            : runningStatus;
        decoder.handleMessage (message);

        // The stream's own bytes set the pace: between none and about half a second per message.
        now += (double) (data[position - 1] % 64) * 8.0;

        if (position % 3 == 0)
        {
            decoder.render (grid, position % 4);

            for (const auto code : grid.current)
                fuzz::check (isPaletteCode (code), "a pad code outside the palette");

            const auto picture = decoder.snapshot();

            for (int strip = 0; strip < glim::McuMeterDecoder::numStrips; ++strip)
            {
                glim::LedColumn column;

                for (int row = 0; row < 8; ++row)
                    column[(size_t) row] = picture[(size_t) (row * 8 + strip)];

                fuzz::check (columns.count (column) == 1, "a column the decoder cannot draw");
            }
        }
    }

    return 0;
}
