#include "core/LaunchpadProfile.h"
#include "core/LedColour.h"
#include "testing/LaunchpadEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using glim::ClassicReset;
using glim::LaunchpadEvent;
using glim::LaunchpadProfile;
using glim::MidiBytes;

namespace
{
const LaunchpadProfile& profileNamed (const std::string& name)
{
    for (const auto& profile : glim::launchpadProfiles())
        if (profile.name == name)
            return profile;

    ADD_FAILURE() << "no profile " << name;
    return glim::launchpadProfiles().back();
}

std::vector<MidiBytes> translated (const LaunchpadProfile& profile, const MidiBytes& classic,
                                   ClassicReset reset = ClassicReset::darken)
{
    std::vector<MidiBytes> out;
    glim::translateClassicMessage (profile, classic.data(), classic.size(), reset, out);
    return out;
}

std::vector<LaunchpadEvent> decoded (const LaunchpadProfile& profile, const MidiBytes& message)
{
    return glim::decodeDeviceMessage (profile, message.data(), message.size());
}

const std::vector<std::string> rgbProfileNames{ "Launchpad Mini MK3", "Launchpad X", "Launchpad Pro MK3",
                                                "Launchpad MK2", "Launchpad Pro" };
} // namespace

TEST (LaunchpadProfile, OutputNameChoosesTheFirstMatchingProfileIgnoringCase)
{
    struct Case
    {
        std::string outputName;
        std::string profile;
    };

    const Case cases[] = {
        { "Launchpad", "Launchpad" },
        { "Launchpad S", "Launchpad" },
        { "Launchpad Mini", "Launchpad" }, // the red/green Mini before the MK3
        { "loopMIDI Port", "Launchpad" },
        { "", "Launchpad" },
        { "Launchpad Mini MK3", "Launchpad Mini MK3" },
        { "LPMiniMK3 MIDI Out", "Launchpad Mini MK3" },
        { "launchpad mini mk3 lpminimk3 midi", "Launchpad Mini MK3" },
        { "Launchpad X", "Launchpad X" },
        { "LPX MIDI", "Launchpad X" },
        { "Launchpad Pro MK3", "Launchpad Pro MK3" },
        { "LPProMK3 MIDI", "Launchpad Pro MK3" },
        { "LAUNCHPAD PRO MK3 LPPROMK3 DAW", "Launchpad Pro MK3" },
        { "Launchpad MK2", "Launchpad MK2" },
        { "Launchpad MK2 MIDI 1", "Launchpad MK2" },
        { "Launchpad Pro", "Launchpad Pro" },
        { "Launchpad Pro MIDI 2", "Launchpad Pro" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (glim::profileForOutputName (c.outputName).name, c.profile) << c.outputName;
}

TEST (LaunchpadProfile, OnlyTheMk3FamilyHasADawPortAndItsMidiPortIsNamed)
{
    struct Case
    {
        std::string outputName;
        bool isDaw;
        std::string instead;
    };

    const Case cases[] = {
        { "LPMiniMK3 DAW Out", true, "LPMiniMK3 MIDI Out" },
        { "Launchpad X LPX DAW Out", true, "Launchpad X LPX MIDI Out" },
        { "LPProMK3 daw", true, "LPProMK3 MIDI" },
        { "LPMiniMK3 MIDI Out", false, "" },
        { "Launchpad MK2 DAW", false, "" }, // one port only: the name decides nothing
        { "Launchpad S DAW", false, "" },
    };

    for (const auto& c : cases)
    {
        const auto& profile = glim::profileForOutputName (c.outputName);
        EXPECT_EQ (glim::isDawPortName (profile, c.outputName), c.isDaw) << c.outputName;

        if (c.isDaw)
        {
            EXPECT_EQ (glim::lightingPortName (c.outputName), c.instead);
        }
    }
}

TEST (LaunchpadProfile, PadIndicesRunFromElevenAtBottomLeftToEightyEightAtTopRight)
{
    struct Case
    {
        int row, column, index;
    };

    const Case cases[] = { { 7, 0, 11 }, { 7, 7, 18 }, { 0, 0, 81 }, { 0, 7, 88 }, { 3, 4, 55 },
                           { -1, 0, 0 }, { 8, 0, 0 },  { 0, 8, 0 },  { 0, -1, 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (glim::padLedIndex (c.row, c.column), c.index) << c.row << "," << c.column;

    std::set<int> indices;

    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            indices.insert (glim::padLedIndex (row, column));

    EXPECT_EQ (indices.size(), 64u);
}

TEST (LaunchpadProfile, ClassicLevelsScaleToTheModelsRangeAndBack)
{
    struct Case
    {
        int classic, maxLevel, scaled;
    };

    const Case cases[] = { { 0, 127, 0 }, { 1, 127, 42 }, { 2, 127, 85 }, { 3, 127, 127 },
                           { 0, 63, 0 },  { 1, 63, 21 },  { 2, 63, 42 },  { 3, 63, 63 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (glim::scaledLevel (c.classic, c.maxLevel), c.scaled) << c.classic << "/" << c.maxLevel;
        EXPECT_EQ (glim::classicLevel (c.scaled, c.maxLevel), c.classic) << c.scaled << "/" << c.maxLevel;
    }
}

TEST (LaunchpadProfile, EachClassicMessageBecomesTheModelsMessages)
{
    struct Case
    {
        std::string profile;
        MidiBytes classic;
        ClassicReset reset;
        std::vector<MidiBytes> expected;
    };

    const auto takeOver = ClassicReset::takeOver;
    const auto darken = ClassicReset::darken;

    const Case cases[] = {
        // The classic device gets the very bytes, whatever they are.
        { "Launchpad", { 0xB0, 0x00, 0x00 }, takeOver, { { 0xB0, 0x00, 0x00 } } },
        { "Launchpad", { 0xB0, 0x00, 0x00 }, darken, { { 0xB0, 0x00, 0x00 } } },
        { "Launchpad", { 0x90, 0x43, 0x3C }, darken, { { 0x90, 0x43, 0x3C } } },
        { "Launchpad", { 0xB0, 0x00, 0x01 }, darken, { { 0xB0, 0x00, 0x01 } } },

        // The reset at a takeover: the enter message.
        { "Launchpad Mini MK3",
          { 0xB0, 0, 0 },
          takeOver,
          { { 0xF0, 0, 0x20, 0x29, 2, 0x0D, 0x0E, 1, 0xF7 } } },
        { "Launchpad X", { 0xB0, 0, 0 }, takeOver, { { 0xF0, 0, 0x20, 0x29, 2, 0x0C, 0x0E, 1, 0xF7 } } },
        { "Launchpad Pro MK3",
          { 0xB0, 0, 0 },
          takeOver,
          { { 0xF0, 0, 0x20, 0x29, 2, 0x0E, 0x00, 0x11, 0, 0, 0xF7 } } },
        { "Launchpad MK2", { 0xB0, 0, 0 }, takeOver, { { 0xF0, 0, 0x20, 0x29, 2, 0x18, 0x22, 0, 0xF7 } } },
        { "Launchpad Pro", { 0xB0, 0, 0 }, takeOver, { { 0xF0, 0, 0x20, 0x29, 2, 0x10, 0x2C, 3, 0xF7 } } },

        // The layout select: nothing.
        { "Launchpad Mini MK3", { 0xB0, 0, 1 }, darken, {} },
        { "Launchpad MK2", { 0xB0, 0, 1 }, darken, {} },

        // Pads: note row * 16 + column, row 0 at the top, becomes index 10 * (8 - row) + column + 1.
        { "Launchpad Mini MK3",
          { 0x90, 0x70, 0x3C }, // bottom left, green
          darken,
          { { 0xF0, 0, 0x20, 0x29, 2, 0x0D, 0x03, 0x03, 11, 0, 127, 0, 0xF7 } } },
        { "Launchpad X",
          { 0x90, 0x07, 0x0F }, // top right, red
          darken,
          { { 0xF0, 0, 0x20, 0x29, 2, 0x0C, 0x03, 0x03, 88, 127, 0, 0, 0xF7 } } },
        { "Launchpad Pro MK3",
          { 0x90, 0x43, 0x2F }, // row 4, column 3, orange: red 3, green 2
          darken,
          { { 0xF0, 0, 0x20, 0x29, 2, 0x0E, 0x03, 0x03, 44, 127, 85, 0, 0xF7 } } },
        { "Launchpad MK2",
          { 0x90, 0x43, 0x3F }, // amber: red 3, green 3
          darken,
          { { 0xF0, 0, 0x20, 0x29, 2, 0x18, 0x0B, 44, 63, 63, 0, 0xF7 } } },
        { "Launchpad Pro",
          { 0x90, 0x00, 0x1D }, // top left, dim: red 1, green 1
          darken,
          { { 0xF0, 0, 0x20, 0x29, 2, 0x10, 0x0B, 81, 21, 21, 0, 0xF7 } } },
        { "Launchpad Mini MK3",
          { 0x90, 0x00, 0x0C }, // off
          darken,
          { { 0xF0, 0, 0x20, 0x29, 2, 0x0D, 0x03, 0x03, 81, 0, 0, 0, 0xF7 } } },
        { "Launchpad MK2",
          { 0x80, 0x00, 0x3C },
          darken,
          { { 0xF0, 0, 0x20, 0x29, 2, 0x18, 0x0B, 81, 0, 0, 0, 0xF7 } } },

        // Top buttons (CC 104..111) and the right-hand buttons (column 8).
        { "Launchpad Mini MK3",
          { 0xB0, 0x68, 0x0C },
          darken,
          { { 0xF0, 0, 0x20, 0x29, 2, 0x0D, 0x03, 0x03, 91, 0, 0, 0, 0xF7 } } },
        { "Launchpad X",
          { 0xB0, 0x6F, 0x0C },
          darken,
          { { 0xF0, 0, 0x20, 0x29, 2, 0x0C, 0x03, 0x03, 98, 0, 0, 0, 0xF7 } } },
        { "Launchpad MK2",
          { 0xB0, 0x6A, 0x0C },
          darken,
          { { 0xF0, 0, 0x20, 0x29, 2, 0x18, 0x0B, 106, 0, 0, 0, 0xF7 } } },
        { "Launchpad Pro",
          { 0xB0, 0x6B, 0x0C },
          darken,
          { { 0xF0, 0, 0x20, 0x29, 2, 0x10, 0x0B, 94, 0, 0, 0, 0xF7 } } },
        { "Launchpad Mini MK3",
          { 0x90, 0x08, 0x0C },
          darken,
          { { 0xF0, 0, 0x20, 0x29, 2, 0x0D, 0x03, 0x03, 89, 0, 0, 0, 0xF7 } } },
        { "Launchpad MK2",
          { 0x90, 0x78, 0x0C },
          darken,
          { { 0xF0, 0, 0x20, 0x29, 2, 0x18, 0x0B, 19, 0, 0, 0, 0xF7 } } },

        // Nothing the classic device would show: nothing.
        { "Launchpad X", { 0x90, 0x09, 0x3C }, darken, {} },
        { "Launchpad X", { 0x90, 0x7F, 0x3C }, darken, {} },
        { "Launchpad X", { 0xB0, 0x10, 0x3C }, darken, {} },
        { "Launchpad X", { 0xF8 }, darken, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.profile);
        EXPECT_EQ (translated (profileNamed (c.profile), c.classic, c.reset), c.expected);
    }
}

TEST (LaunchpadProfile, OnlyB0_00_00IsTheClassicReset)
{
    const std::vector<MidiBytes> resets{ { 0xB0, 0, 0 } };
    const std::vector<MidiBytes> others{
        { 0xB0, 0, 1 }, { 0xB1, 0, 0 }, { 0x90, 0, 0 }, { 0xB0, 0 }, { 0xB0, 0, 0, 0 }
    };

    for (const auto& m : resets)
        EXPECT_TRUE (glim::isClassicReset (m.data(), m.size()));

    for (const auto& m : others)
        EXPECT_FALSE (glim::isClassicReset (m.data(), m.size()));

    EXPECT_FALSE (glim::isClassicReset (nullptr, 3));
}

TEST (LaunchpadProfile, ClassicResetWhenNotTakingOverIsTheWholeDarkening)
{
    for (const auto& profile : glim::launchpadProfiles())
        EXPECT_EQ (translated (profile, { 0xB0, 0, 0 }, ClassicReset::darken),
                   glim::darkeningSequence (profile))
            << profile.name;
}

TEST (LaunchpadProfile, DarkeningReachesEveryPadAndButtonAndMk3FamilyLeavesLast)
{
    struct Case
    {
        std::string profile;
        size_t messages;
        MidiBytes last;
    };

    const Case cases[] = {
        { "Launchpad", 1, { 0xB0, 0, 0 } },
        // 64 pads, 8 top, 8 side, the logo; then Live mode.
        { "Launchpad Mini MK3", 82, { 0xF0, 0, 0x20, 0x29, 2, 0x0D, 0x0E, 0, 0xF7 } },
        { "Launchpad X", 82, { 0xF0, 0, 0x20, 0x29, 2, 0x0C, 0x0E, 0, 0xF7 } },
        // 64 pads, 8 top, 8 right, 8 left, 16 below, 2 corners; then the Note layout.
        { "Launchpad Pro MK3", 107, { 0xF0, 0, 0x20, 0x29, 2, 0x0E, 0x00, 0x04, 0, 0, 0xF7 } },
        // Light all LEDs, palette colour 0.
        { "Launchpad MK2", 1, { 0xF0, 0, 0x20, 0x29, 2, 0x18, 0x0E, 0, 0xF7 } },
        // Light all LEDs, then the side LED, which that message does not reach.
        { "Launchpad Pro", 2, { 0xF0, 0, 0x20, 0x29, 2, 0x10, 0x0B, 99, 0, 0, 0, 0xF7 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.profile);
        const auto& profile = profileNamed (c.profile);
        const auto sequence = glim::darkeningSequence (profile);
        ASSERT_EQ (sequence.size(), c.messages);
        EXPECT_EQ (sequence.back(), c.last);

        if (profile.isClassic() || ! profile.allDark.empty())
            continue;

        // Every pad and button gets its own black LED message, each index once.
        std::set<int> dark;

        for (const auto& message : sequence)
            for (const auto& event : decoded (profile, message))
                if (event.kind == LaunchpadEvent::Kind::led && event.red + event.green + event.blue == 0)
                    dark.insert (event.index);

        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                EXPECT_EQ (dark.count (glim::padLedIndex (row, column)), 1u);

        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ (dark.count (profile.topButtons[(size_t) i]), 1u);
            EXPECT_EQ (dark.count (profile.sideButtons[(size_t) i]), 1u);
        }

        EXPECT_EQ (dark.size(), sequence.size() - 1);
    }
}

TEST (LaunchpadProfile, EveryPadAndColourDecodesBackToTheClassicCode)
{
    for (const auto& name : rgbProfileNames)
    {
        SCOPED_TRACE (name);
        const auto& profile = profileNamed (name);

        for (int row = 0; row < 8; ++row)
        {
            for (int column = 0; column < 8; ++column)
            {
                for (int red = 0; red < 4; ++red)
                {
                    for (int green = 0; green < 4; ++green)
                    {
                        const auto code = glim::LedColour::make (red, green);
                        const auto messages =
                            translated (profile, { 0x90, (uint8_t) (row * 16 + column), code });
                        ASSERT_EQ (messages.size(), 1u);

                        const auto events = decoded (profile, messages[0]);
                        ASSERT_EQ (events.size(), 1u);
                        EXPECT_EQ (events[0].kind, LaunchpadEvent::Kind::led);
                        EXPECT_EQ (events[0].index, glim::padLedIndex (row, column));
                        EXPECT_EQ (events[0].blue, 0);
                        EXPECT_EQ (
                            glim::LedColour::make (glim::classicLevel (events[0].red, profile.maxLevel),
                                                   glim::classicLevel (events[0].green, profile.maxLevel)),
                            code);
                    }
                }
            }
        }
    }
}

TEST (LaunchpadProfile, DeviceMessagesDecodeToTheirEvents)
{
    using Kind = LaunchpadEvent::Kind;

    struct Case
    {
        std::string profile;
        MidiBytes message;
        std::vector<Kind> kinds;
    };

    const Case cases[] = {
        { "Launchpad Mini MK3", { 0xF0, 0, 0x20, 0x29, 2, 0x0D, 0x0E, 1, 0xF7 }, { Kind::enter } },
        { "Launchpad Mini MK3", { 0xF0, 0, 0x20, 0x29, 2, 0x0D, 0x0E, 0, 0xF7 }, { Kind::leave } },
        { "Launchpad Pro MK3", { 0xF0, 0, 0x20, 0x29, 2, 0x0E, 0x00, 0x11, 0, 0, 0xF7 }, { Kind::enter } },
        { "Launchpad MK2", { 0xF0, 0, 0x20, 0x29, 2, 0x18, 0x0E, 0, 0xF7 }, { Kind::allDark } },
        { "Launchpad MK2", { 0xF0, 0, 0x20, 0x29, 2, 0x18, 0x22, 0, 0xF7 }, { Kind::enter } },
        // Several colour entries in one message, palette black among them; a palette colour is not modelled.
        { "Launchpad X",
          { 0xF0, 0, 0x20, 0x29, 2, 0x0C, 0x03, 0x03, 11, 1, 2, 3, 0x00, 12, 0, 0x00, 13, 5, 0xF7 },
          { Kind::led, Kind::led } },
        { "Launchpad Pro",
          { 0xF0, 0, 0x20, 0x29, 2, 0x10, 0x0B, 11, 1, 2, 3, 12, 0, 0, 0, 0xF7 },
          { Kind::led, Kind::led } },
        // Another model's message, a short one, a classic one: nothing.
        { "Launchpad X", { 0xF0, 0, 0x20, 0x29, 2, 0x0D, 0x03, 0x03, 11, 1, 2, 3, 0xF7 }, {} },
        { "Launchpad X", { 0xF0, 0xF7 }, {} },
        { "Launchpad X", { 0x90, 0x00, 0x3C }, {} },
        { "Launchpad", { 0xF0, 0, 0x20, 0x29, 2, 0x0C, 0x0E, 1, 0xF7 }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.profile);
        std::vector<Kind> kinds;

        for (const auto& event : decoded (profileNamed (c.profile), c.message))
            kinds.push_back (event.kind);

        EXPECT_EQ (kinds, c.kinds);
    }
}
