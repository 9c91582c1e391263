#pragma once

#include <array>

namespace glim
{

/** The meter's user settings as people name them, and the boost's range: what the processor's
    parameters offer, the editor shows and the command line accepts. Indexes are the parameters'
    choice indexes. */
namespace MeterSettings
{
constexpr std::array<const char*, 2> modeNames{ "Audio Meter", "DAW Meter" };
constexpr std::array<const char*, 2> modeWords{ "audio", "daw" }; // each mode in one word, as typed
constexpr std::array<const char*, 5> styleNames{ "Left", "Center", "Right", "Wide", "Butterfly" };
constexpr std::array<const char*, 4> orientationNames{ "Bottom to Top", "Top to Bottom", "Left to Right",
                                                       "Right to Left" };
constexpr float minBoostDb = 0.0f, maxBoostDb = 48.0f, boostStepDb = 0.5f;
} // namespace MeterSettings

} // namespace glim
