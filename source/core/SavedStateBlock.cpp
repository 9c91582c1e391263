#include "core/SavedStateBlock.h"

#include <algorithm>
#include <string>

namespace glim
{

namespace
{
std::uint32_t readLittleEndian32 (const unsigned char* bytes)
{
    return (std::uint32_t) bytes[0] | ((std::uint32_t) bytes[1] << 8) | ((std::uint32_t) bytes[2] << 16)
           | ((std::uint32_t) bytes[3] << 24);
}
} // namespace

SavedStateBlock::SavedStateBlock (Outcome outcomeFound, std::string_view textFound)
    : outcome (std::move (outcomeFound))
    , text (outcome.wasOk() ? textFound : std::string_view())
{
}

SavedStateBlock SavedStateBlock::read (const void* data, std::size_t size, std::size_t maxTextBytes)
{
    const auto* bytes = static_cast<const unsigned char*> (data);

    if (bytes == nullptr || size < headerSize)
        return { Outcome::fail ("a state shorter than its header"), {} };

    if (readLittleEndian32 (bytes) != magic)
        return { Outcome::fail ("a state without its magic number"), {} };

    if (size - headerSize > maxTextBytes)
        return { Outcome::fail ("a state larger than " + std::to_string (maxTextBytes) + " bytes"), {} };

    const auto length = (std::int32_t) readLittleEndian32 (bytes + 4);

    if (length <= 0)
        return { Outcome::fail ("a state whose length field is " + std::to_string (length)), {} };

    // A length past the block is cut to it, and the writer's terminating zero ends the text.
    std::string_view text (reinterpret_cast<const char*> (bytes + headerSize),
                           std::min ((std::size_t) length, size - headerSize));
    return { Outcome::ok(), text.substr (0, text.find ('\0')) };
}

} // namespace glim
