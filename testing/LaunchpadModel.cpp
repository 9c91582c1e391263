#include "testing/LaunchpadModel.h"

#include "testing/LaunchpadEvent.h"

namespace glim
{

void LaunchpadModel::receive (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    if (profile->isClassic())
    {
        receiveClassic (data, size);
        return;
    }

    for (const auto& event : decodeDeviceMessage (*profile, data, (size_t) size))
    {
        switch (event.kind)
        {
            case LaunchpadEvent::Kind::enter:
                // Programmer mode starts from a clean slate.
                entered = true;
                pads.fill (LedColour::off);
                break;

            case LaunchpadEvent::Kind::leave:
                entered = false;
                break;

            case LaunchpadEvent::Kind::allDark:
                pads.fill (LedColour::off);
                break;

            case LaunchpadEvent::Kind::led:
            {
                const int row = 8 - event.index / 10;
                const int column = event.index % 10 - 1;

                // Buttons, the logo and the corners are not pads.
                if (padLedIndex (row, column) == event.index)
                    pads[(size_t) (row * 8 + column)] =
                        LedColour::make (classicLevel (event.red, profile->maxLevel),
                                         classicLevel (event.green, profile->maxLevel));
                break;
            }
        }
    }
}

void LaunchpadModel::receiveClassic (const uint8_t* data, int size) noexcept
{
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
