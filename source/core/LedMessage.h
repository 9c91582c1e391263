#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace glim
{

/** One MIDI short message for the Launchpad, copied by value through the queues. */
struct LedMessage
{
    std::array<uint8_t, 3> bytes{ 0, 0, 0 };
    int32_t length = 0;

    static LedMessage fromBytes (uint8_t b0, uint8_t b1, uint8_t b2) noexcept
    {
        return { { b0, b1, b2 }, 3 };
    }

    /** Copies the first min(3, size) bytes. */
    static LedMessage fromData (const uint8_t* data, int size) noexcept
    {
        LedMessage message;
        message.length = juce::jlimit (0, 3, size);
        for (int i = 0; i < message.length; ++i)
            message.bytes[(size_t) i] = data[i];
        return message;
    }

    /** Copies the first min(3, size) bytes of a MIDI buffer event. */
    static LedMessage fromEvent (const juce::MidiMessageMetadata& event) noexcept
    {
        return fromData (event.data, event.numBytes);
    }

    juce::MidiMessage toMidiMessage() const
    {
        return juce::MidiMessage (bytes.data(), juce::jlimit (1, 3, (int) length));
    }

    bool operator== (const LedMessage& other) const noexcept
    {
        return length == other.length && bytes == other.bytes;
    }
    bool operator!= (const LedMessage& other) const noexcept { return ! operator== (other); }
};

} // namespace glim
