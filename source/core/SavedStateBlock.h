#pragma once

#include "core/Outcome.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace glim
{

/**
    The text of a processor state block as juce::AudioProcessor::copyXmlToBinary writes it: a
    4-byte magic number and a 4-byte text length, both little-endian, then the text and a zero.
    Reads the fields without trusting them, so that a damaged block never makes JUCE read past it.

    A value: the result of one reading. Pure; any thread.
*/
class SavedStateBlock
{
public:
    /** The first four bytes of every block, little-endian. */
    static constexpr std::uint32_t magic = 0x21324356;

    /** The magic number and the length field. */
    static constexpr std::size_t headerSize = 8;

    /** Finds the block's text: as long as the length field says, cut to the block, and ended at the
        first zero byte (the writer's terminating zero). Fails on a block shorter than its header,
        without the magic number, longer than maxTextBytes after its header, or whose length field
        is not positive. */
    static SavedStateBlock read (const void* data, std::size_t size, std::size_t maxTextBytes);

    const Outcome& getOutcome() const noexcept { return outcome; }

    /** The text, pointing into the block; empty when the reading failed. */
    std::string_view getText() const noexcept { return text; }

private:
    SavedStateBlock (Outcome outcomeFound, std::string_view textFound);

    Outcome outcome;
    std::string_view text;
};

} // namespace glim
