#include "core/LaunchpadProfile.h"

#include "core/LaunchpadMidi.h"
#include "core/LedColour.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace glim
{

namespace
{
using namespace LaunchpadMidi;

using namespace NovationSysex;

MidiBytes sysex (uint8_t model, std::initializer_list<uint8_t> body)
{
    MidiBytes bytes (sysexHeader.begin(), sysexHeader.end());
    bytes.push_back (model);
    bytes.insert (bytes.end(), body);
    bytes.push_back (sysexEnd);
    return bytes;
}

constexpr std::array<uint8_t, 8> programmerTopRow{ 91, 92, 93, 94, 95, 96, 97, 98 };
constexpr std::array<uint8_t, 8> rightColumn{ 89, 79, 69, 59, 49, 39, 29, 19 };
constexpr std::array<uint8_t, 8> mk2TopRow{ 104, 105, 106, 107, 108, 109, 110, 111 };

std::vector<uint8_t> joined (std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;

    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());

    return all;
}

std::vector<LaunchpadProfile> makeProfiles()
{
    const std::vector<uint8_t> leftColumn{ 80, 70, 60, 50, 40, 30, 20, 10 };
    const std::vector<uint8_t> bottomRow{ 1, 2, 3, 4, 5, 6, 7, 8 };
    std::vector<LaunchpadProfile> profiles;

    // The MK3 family: Programmer mode by 0E 01, back to Live mode by 0E 00, RGB at 0..127. The Pro MK3's
    // manual has no such switch: its layout select (00) picks Programmer Mode (11h) and Note (04h).
    auto mk3 = [] (std::string name, std::vector<std::string> marks, uint8_t model)
    {
        LaunchpadProfile p;
        p.name = std::move (name);
        p.nameMarks = std::move (marks);
        p.protocol = LedProtocol::mk3Sysex;
        p.modelByte = model;
        p.maxLevel = 127;
        p.enter = sysex (model, { 0x0E, 0x01 });
        p.leave = sysex (model, { 0x0E, 0x00 });
        p.topButtons = programmerTopRow;
        p.sideButtons = rightColumn;
        p.otherLeds = { 99 }; // the logo
        p.hasDawPort = true;
        return p;
    };

    profiles.push_back (mk3 ("Launchpad Mini MK3", { "Launchpad Mini MK3", "LPMiniMK3" }, 0x0D));
    profiles.push_back (mk3 ("Launchpad X", { "Launchpad X", "LPX" }, 0x0C));

    auto proMk3 = mk3 ("Launchpad Pro MK3", { "Launchpad Pro MK3", "LPProMK3" }, 0x0E);
    proMk3.enter = sysex (0x0E, { 0x00, 0x11, 0x00, 0x00 }); // layout 11h: Programmer Mode
    proMk3.leave = sysex (0x0E, { 0x00, 0x04, 0x00, 0x00 }); // layout 04h: Note
    proMk3.otherLeds =
        joined ({ { 90, 99 }, leftColumn, bottomRow, { 101, 102, 103, 104, 105, 106, 107, 108 } });
    profiles.push_back (proMk3);

    LaunchpadProfile mk2;
    mk2.name = "Launchpad MK2";
    mk2.nameMarks = { "Launchpad MK2" };
    mk2.protocol = LedProtocol::rgbSysex;
    mk2.modelByte = 0x18;
    mk2.maxLevel = 63;
    mk2.enter = sysex (0x18, { 0x22, 0x00 }); // Session layout
    mk2.allDark = sysex (0x18, { 0x0E, 0x00 });
    mk2.topButtons = mk2TopRow;
    mk2.sideButtons = rightColumn;
    profiles.push_back (mk2);

    // After the Pro MK3, whose names also hold "Launchpad Pro".
    LaunchpadProfile pro;
    pro.name = "Launchpad Pro";
    pro.nameMarks = { "Launchpad Pro" };
    pro.protocol = LedProtocol::rgbSysex;
    pro.modelByte = 0x10;
    pro.maxLevel = 63;
    pro.enter = sysex (0x10, { 0x2C, 0x03 });   // Programmer layout
    pro.allDark = sysex (0x10, { 0x0E, 0x00 }); // every LED but the side LED, 99
    pro.topButtons = programmerTopRow;
    pro.sideButtons = rightColumn;
    pro.otherLeds = joined ({ leftColumn, bottomRow, { 99 } });
    pro.allDarkMisses = { 99 };
    profiles.push_back (pro);

    LaunchpadProfile classic;
    classic.name = "Launchpad";
    profiles.push_back (classic);

    return profiles;
}

std::string lowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(),
                    [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

/** The LED message for a classic colour code: red and green scaled, no blue. */
MidiBytes codedLed (const LaunchpadProfile& profile, uint8_t index, uint8_t code)
{
    const int red = code & 3;
    const int green = (code >> 4) & 3;
    return ledMessage (profile, index, scaledLevel (red, profile.maxLevel),
                       scaledLevel (green, profile.maxLevel), 0);
}
} // namespace

const std::vector<LaunchpadProfile>& launchpadProfiles()
{
    static const std::vector<LaunchpadProfile> profiles = makeProfiles();
    return profiles;
}

const LaunchpadProfile& profileForOutputName (const std::string& outputName)
{
    const auto name = lowerCase (outputName);
    const auto& profiles = launchpadProfiles();

    for (const auto& profile : profiles)
        for (const auto& mark : profile.nameMarks)
            if (name.find (lowerCase (mark)) != std::string::npos)
                return profile;

    return profiles.back();
}

bool isDawPortName (const LaunchpadProfile& profile, const std::string& outputName)
{
    return profile.hasDawPort && lowerCase (outputName).find ("daw") != std::string::npos;
}

std::string lightingPortName (const std::string& dawPortName)
{
    auto name = dawPortName;
    const auto at = lowerCase (name).find ("daw");

    if (at != std::string::npos)
        name.replace (at, 3, "MIDI");

    return name;
}

uint8_t padLedIndex (int row, int column) noexcept
{
    if (row < 0 || row > 7 || column < 0 || column > 7)
        return 0;

    return (uint8_t) (10 * (8 - row) + column + 1);
}

uint8_t scaledLevel (int level, int maxLevel) noexcept
{
    return (uint8_t) std::lround (std::clamp (level, 0, (int) LedColour::maxLevel) * maxLevel
                                  / (double) LedColour::maxLevel);
}

int classicLevel (int scaled, int maxLevel) noexcept
{
    if (maxLevel <= 0)
        return 0;

    return (int) std::lround (std::clamp (scaled, 0, maxLevel) * (double) LedColour::maxLevel / maxLevel);
}

MidiBytes ledMessage (const LaunchpadProfile& profile, uint8_t index, uint8_t red, uint8_t green,
                      uint8_t blue)
{
    switch (profile.protocol)
    {
        case LedProtocol::mk3Sysex:
            return sysex (profile.modelByte, { mk3LedCommand, mk3RgbLighting, index, red, green, blue });
        case LedProtocol::rgbSysex:
            return sysex (profile.modelByte, { rgbLedCommand, index, red, green, blue });
        case LedProtocol::classic:
        default:
            return {};
    }
}

bool isClassicReset (const uint8_t* data, size_t size) noexcept
{
    return data != nullptr && size == 3 && data[0] == controller && data[1] == 0 && data[2] == resetValue;
}

void translateClassicMessage (const LaunchpadProfile& profile, const uint8_t* data, size_t size,
                              ClassicReset reset, std::vector<MidiBytes>& out)
{
    if (data == nullptr || size == 0)
        return;

    if (profile.isClassic())
    {
        out.emplace_back (data, data + size);
        return;
    }

    if (size != 3)
        return;

    const auto status = data[0];
    const auto number = data[1];
    const auto value = data[2];

    if (status == controller && number == 0)
    {
        if (isClassicReset (data, size))
        {
            if (reset == ClassicReset::takeOver)
            {
                out.push_back (profile.enter);
            }
            else
            {
                auto sequence = darkeningSequence (profile);
                out.insert (out.end(), sequence.begin(), sequence.end());
            }
        }

        // The layout select has no counterpart: the enter message chose the layout.
        return;
    }

    if (status == controller && number >= firstTopButtonController && number < firstTopButtonController + 8)
    {
        out.push_back (
            codedLed (profile, profile.topButtons[(size_t) (number - firstTopButtonController)], value));
        return;
    }

    if (status == noteOn || status == noteOff)
    {
        const int row = number / 16;
        const int column = number % 16;
        const auto code = status == noteOn ? value : (uint8_t) 0;

        if (row > 7)
            return;

        if (column < 8)
            out.push_back (codedLed (profile, padLedIndex (row, column), code));
        else if (column == sideButtonColumn)
            out.push_back (codedLed (profile, profile.sideButtons[(size_t) row], code));
    }
}

std::vector<MidiBytes> darkeningSequence (const LaunchpadProfile& profile)
{
    if (profile.isClassic())
        return { MidiBytes{ controller, 0, resetValue } };

    std::vector<MidiBytes> sequence;

    auto darken = [&] (uint8_t index) { sequence.push_back (ledMessage (profile, index, 0, 0, 0)); };

    if (! profile.allDark.empty())
    {
        sequence.push_back (profile.allDark);
        std::for_each (profile.allDarkMisses.begin(), profile.allDarkMisses.end(), darken);
    }
    else
    {
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                darken (padLedIndex (row, column));

        std::for_each (profile.topButtons.begin(), profile.topButtons.end(), darken);
        std::for_each (profile.sideButtons.begin(), profile.sideButtons.end(), darken);
        std::for_each (profile.otherLeds.begin(), profile.otherLeds.end(), darken);
    }

    if (! profile.leave.empty())
        sequence.push_back (profile.leave);

    return sequence;
}

} // namespace glim
