#include "testing/LaunchpadEvent.h"

#include <algorithm>

namespace glim
{

namespace
{
using namespace NovationSysex;

bool isSysexOf (const LaunchpadProfile& profile, const uint8_t* data, size_t size)
{
    return size >= sysexHeader.size() + 2 && std::equal (sysexHeader.begin(), sysexHeader.end(), data)
           && data[sysexHeader.size()] == profile.modelByte && data[size - 1] == sysexEnd;
}

bool isExactly (const MidiBytes& message, const uint8_t* data, size_t size)
{
    return ! message.empty() && message.size() == size && std::equal (message.begin(), message.end(), data);
}
} // namespace

std::vector<LaunchpadEvent> decodeDeviceMessage (const LaunchpadProfile& profile, const uint8_t* data,
                                                 size_t size)
{
    using Kind = LaunchpadEvent::Kind;

    if (profile.isClassic() || data == nullptr)
        return {};

    if (isExactly (profile.enter, data, size))
        return { { Kind::enter } };

    if (isExactly (profile.leave, data, size))
        return { { Kind::leave } };

    if (isExactly (profile.allDark, data, size))
        return { { Kind::allDark } };

    if (! isSysexOf (profile, data, size))
        return {};

    // The command and its data, between the model byte and F7.
    const auto* body = data + sysexHeader.size() + 1;
    const auto bodySize = size - sysexHeader.size() - 2;
    std::vector<LaunchpadEvent> events;

    if (profile.protocol == LedProtocol::rgbSysex && bodySize >= 1 && body[0] == rgbLedCommand)
    {
        for (size_t i = 1; i + 4 <= bodySize; i += 4)
            events.push_back ({ Kind::led, body[i], body[i + 1], body[i + 2], body[i + 3] });
    }
    else if (profile.protocol == LedProtocol::mk3Sysex && bodySize >= 1 && body[0] == mk3LedCommand)
    {
        // Colour entries: lighting type, LED index, then 1 (palette, pulse), 2 (flash) or 3 (RGB) bytes.
        for (size_t i = 1; i + 2 < bodySize;)
        {
            const auto type = body[i];
            const auto index = body[i + 1];
            const size_t dataBytes = type == mk3RgbLighting ? 3 : type == mk3FlashLighting ? 2 : 1;

            if (type > mk3RgbLighting || i + 2 + dataBytes > bodySize)
                break;

            if (type == mk3RgbLighting)
                events.push_back ({ Kind::led, index, body[i + 2], body[i + 3], body[i + 4] });
            else if ((type == mk3PaletteLighting || type == mk3PulseLighting) && body[i + 2] == 0)
                events.push_back ({ Kind::led, index, 0, 0, 0 });

            i += 2 + dataBytes;
        }
    }

    return events;
}

} // namespace glim
