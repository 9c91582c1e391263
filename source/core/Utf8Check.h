#pragma once

#include "core/Outcome.h"

#include <cstddef>
#include <string_view>

namespace glim
{

/**
    Whether bytes are text JUCE may decode safely: strict UTF-8 (RFC 3629: no overlong forms,
    surrogates or code points past U+10FFFF) without a zero byte. JUCE's decoders read past a
    character cut short and its XML parser can spin on invalid bytes, so saved XML and scenario
    lines pass through here before JUCE sees them.

    Pure; any thread.
*/
class Utf8Check
{
public:
    /** Fails for the first bad byte, with "invalid UTF-8 at byte N" or "a zero byte at byte N". */
    static Outcome check (std::string_view text);

private:
    /** The length of the valid UTF-8 sequence at text[i], or 0 when it is not one. */
    static std::size_t sequenceLength (std::string_view text, std::size_t i);
};

} // namespace glim
