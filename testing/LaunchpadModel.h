#pragma once

#include "core/LedGrid.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace glim
{

/**
    What a Launchpad in the X-Y layout shows on its 8 x 8 pads after the messages it received.
    Dark pads read as the off colour code. Only the pad note-ons and the reset change the picture;
    the round buttons and everything else are not modelled.
*/
class LaunchpadModel
{
public:
    LaunchpadModel() noexcept { pads.fill (LedColour::off); }

    void receive (const juce::MidiMessage& message) noexcept;

    /** Colour by pad index row * 8 + column, row 0 at the top. */
    const LedFrame& getPads() const noexcept { return pads; }

private:
    LedFrame pads;
};

} // namespace glim
