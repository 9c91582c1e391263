#pragma once

#include "core/LaunchpadProfile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glim
{

/** What one message does to a device of a non-classic profile, as a simulated device reads it. */
struct LaunchpadEvent
{
    enum class Kind
    {
        enter,
        leave,
        allDark,
        led
    };

    Kind kind = Kind::led;
    uint8_t index = 0;
    uint8_t red = 0, green = 0, blue = 0;
};

/** The events of one message on a device of the profile; none for a message it ignores or a
    palette colour other than black. Pure; the caller's thread. */
std::vector<LaunchpadEvent> decodeDeviceMessage (const LaunchpadProfile& profile, const uint8_t* data,
                                                 size_t size);

} // namespace glim
