#pragma once

#include <array>
#include <cstdint>

namespace glim
{

/**
    Launchpad LED colour codes: 16 * green + red + 12, with red and green levels 0..3. The 12
    (the "copy" and "clear" flags) is part of every code the device is sent. Pure values; any thread.
*/
namespace LedColour
{
constexpr uint8_t flags = 0x0C;
constexpr uint8_t levelMask = 0x03;
constexpr int greenShift = 4;
constexpr int maxLevel = 3;

/** The code of a red level and a green level, each 0..3. */
constexpr uint8_t make (int redLevel, int greenLevel) noexcept
{
    return (uint8_t) (((greenLevel & levelMask) << greenShift) | (redLevel & levelMask) | flags);
}

constexpr int redLevel (uint8_t code) noexcept
{
    return code & levelMask;
}

constexpr int greenLevel (uint8_t code) noexcept
{
    return (code >> greenShift) & levelMask;
}

/** True when either LED of the pad is on. */
constexpr bool isLit (uint8_t code) noexcept
{
    return redLevel (code) != 0 || greenLevel (code) != 0;
}

constexpr uint8_t off = make (0, 0);
constexpr uint8_t red = make (3, 0);
constexpr uint8_t orange = make (3, 2);
constexpr uint8_t amber = make (3, 3);
constexpr uint8_t yellowGreen = make (2, 3);
constexpr uint8_t green = make (0, 3);
constexpr uint8_t unknown = 255; // only in the sent picture: the pad must be sent

/** A lit meter column from the top (loud) cell down: red, orange, amber, yellow-green, 4 x green. */
constexpr std::array<uint8_t, 8> meterPalette{ red, orange, amber, yellowGreen, green, green, green, green };

static_assert (off == 12 && red == 15 && orange == 47 && amber == 63 && yellowGreen == 62 && green == 60);
} // namespace LedColour

} // namespace glim
