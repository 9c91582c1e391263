/*
 * Walks the text one sequence at a time: sequenceLength measures the valid UTF-8 sequence at each
 * position, and check stops at the first zero byte or bad sequence, naming its byte offset.
 */
#include "core/Utf8Check.h"

#include <string>

namespace glim
{

Outcome Utf8Check::check (std::string_view text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        if (text[i] == 0)
            return Outcome::fail ("a zero byte at byte " + std::to_string (i));

        const auto length = sequenceLength (text, i);

        if (length == 0)
            return Outcome::fail ("invalid UTF-8 at byte " + std::to_string (i));

        i += length;
    }

    return Outcome::ok();
}

std::size_t Utf8Check::sequenceLength (std::string_view text, std::size_t i)
{
    const auto byte = [&] (std::size_t k) { return (unsigned char) text[k]; };
    // A continuation byte past the end counts as missing, so a sequence cut short by the text's
    // end fails instead of being read past.
    const auto isContinuation = [&] (std::size_t k) { return k < text.size() && (byte (k) & 0xc0) == 0x80; };
    const auto lead = byte (i);

    if (lead < 0x80)
        return 1;

    // 0xc0 and 0xc1 could only encode code points below 0x80 in two bytes (overlong forms), so
    // two-byte leads start at 0xc2.
    if (lead >= 0xc2 && lead <= 0xdf)
        return isContinuation (i + 1) ? 2 : 0;

    if (lead >= 0xe0 && lead <= 0xef)
    {
        if (! isContinuation (i + 1) || ! isContinuation (i + 2))
            return 0;

        const auto second = byte (i + 1);

        if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f)) // overlong, surrogate
            return 0;

        return 3;
    }

    if (lead >= 0xf0 && lead <= 0xf4)
    {
        if (! isContinuation (i + 1) || ! isContinuation (i + 2) || ! isContinuation (i + 3))
            return 0;

        const auto second = byte (i + 1);

        if ((lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second > 0x8f)) // overlong, past U+10FFFF
            return 0;

        return 4;
    }

    return 0;
}

} // namespace glim
