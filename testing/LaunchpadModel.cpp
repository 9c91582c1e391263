#include "testing/LaunchpadModel.h"

namespace glim
{

void LaunchpadModel::receive (const juce::MidiMessage& message) noexcept
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    if (size == 3 && data[0] == LaunchpadMidi::controller && data[1] == 0
        && data[2] == LaunchpadMidi::resetValue)
    {
        pads.fill (LedColour::off);
        return;
    }

    if (size == 3 && data[0] == LaunchpadMidi::noteOn)
    {
        const int row = data[1] / 16;
        const int column = data[1] % 16;

        // Columns 8..15 are the right-hand round buttons and unused notes, not pads.
        if (column < 8)
            pads[(size_t) (row * 8 + column)] = data[2];
    }
}

} // namespace glim
