#pragma once

#include "core/LaunchpadProfile.h"
#include "core/LedGrid.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace glim
{

/**
    What a Launchpad shows on its 8 x 8 pads after the messages it received, as classic colour codes.
    Dark pads read as the off colour code. A classic device (X-Y layout) changes its picture with the
    pad note-ons and the reset; a device of another profile with its enter message, its LED messages
    (red and green brought back to the classic levels) and its all-dark message. The round buttons
    and everything else are not modelled. Used on one thread at a time.
*/
class LaunchpadModel
{
public:
    explicit LaunchpadModel (const LaunchpadProfile& profileToModel = launchpadProfiles().back()) noexcept
        : profile (&profileToModel)
    {
        pads.fill (LedColour::off);
    }

    void receive (const juce::MidiMessage& message);

    /** Colour by pad index row * 8 + column, row 0 at the top. */
    const LedFrame& getPads() const noexcept { return pads; }

    /** Whether the profile's enter message came after its leave message, if any (never for classic). */
    bool isEntered() const noexcept { return entered; }

private:
    void receiveClassic (const uint8_t* data, int size) noexcept;

    const LaunchpadProfile* profile;
    LedFrame pads;
    bool entered = false;
};

} // namespace glim
