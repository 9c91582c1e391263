#pragma once

#include <cstdint>

namespace glim
{

/** Fixed messages and numbers of the classic Launchpad (X-Y layout). Pure values; any thread. */
namespace LaunchpadMidi
{
constexpr uint8_t noteOff = 0x80;
constexpr uint8_t noteOn = 0x90;
constexpr uint8_t controller = 0xB0;
constexpr uint8_t firstTopButtonController = 104; // 104..111, left to right
constexpr uint8_t resetValue = 0;                 // B0 00 00: all LEDs off
constexpr uint8_t layoutSelectValue = 1;          // B0 00 01: X-Y layout
constexpr int sideButtonColumn = 8;               // the right-hand round buttons: note row * 16 + 8
} // namespace LaunchpadMidi

} // namespace glim
