#include "testing/LaunchpadModel.h"

#include <gtest/gtest.h>

using glim::LaunchpadModel;
using glim::MidiBytes;

namespace
{
void receive (LaunchpadModel& model, const MidiBytes& bytes)
{
    model.receive (juce::MidiMessage (bytes.data(), (int) bytes.size()));
}

/** The model's messages for one classic message, as the device would get them at a takeover. */
std::vector<MidiBytes> asModel (const glim::LaunchpadProfile& profile, const MidiBytes& classic)
{
    std::vector<MidiBytes> out;
    glim::translateClassicMessage (profile, classic.data(), classic.size(), glim::ClassicReset::takeOver,
                                   out);
    return out;
}
} // namespace

TEST (LaunchpadModel, EachProfileShowsWhatTheClassicDeviceShowsForTheSameMessages)
{
    // A mix of pads, buttons and colours, then the layout select; the right-hand buttons never show.
    const std::vector<MidiBytes> classic{
        { 0xB0, 0x00, 0x00 }, { 0x90, 0x00, 0x3C }, { 0x90, 0x07, 0x0F }, { 0x90, 0x70, 0x1D },
        { 0x90, 0x77, 0x2F }, { 0x90, 0x43, 0x3E }, { 0x90, 0x08, 0x3C }, { 0xB0, 0x68, 0x3C },
        { 0xB0, 0x00, 0x01 }, { 0x90, 0x07, 0x0C },
    };

    LaunchpadModel reference;

    for (const auto& message : classic)
        receive (reference, message);

    for (const auto& profile : glim::launchpadProfiles())
    {
        SCOPED_TRACE (profile.name);
        LaunchpadModel model (profile);

        for (const auto& message : classic)
            for (const auto& bytes : asModel (profile, message))
                receive (model, bytes);

        EXPECT_EQ (model.getPads(), reference.getPads());
        EXPECT_EQ (model.isEntered(), ! profile.isClassic());
    }
}

TEST (LaunchpadModel, DarkeningClearsThePadsAndTheMk3FamilyLeavesProgrammerMode)
{
    for (const auto& profile : glim::launchpadProfiles())
    {
        if (profile.isClassic())
            continue;

        SCOPED_TRACE (profile.name);
        LaunchpadModel model (profile);
        receive (model, profile.enter);

        for (const auto& bytes : asModel (profile, { 0x90, 0x43, 0x3C }))
            receive (model, bytes);

        ASSERT_EQ (model.getPads()[4 * 8 + 3], glim::LedColour::green);

        for (const auto& bytes : glim::darkeningSequence (profile))
            receive (model, bytes);

        for (const auto code : model.getPads())
            EXPECT_EQ (code, glim::LedColour::off);

        EXPECT_EQ (model.isEntered(), profile.leave.empty());
    }
}

TEST (LaunchpadModel, ClassicMessagesDoNothingOnAnRgbModel)
{
    LaunchpadModel model (glim::profileForOutputName ("Launchpad X"));
    receive (model, { 0x90, 0x00, 0x3C });
    receive (model, { 0xB0, 0x00, 0x00 });

    for (const auto code : model.getPads())
        EXPECT_EQ (code, glim::LedColour::off);

    EXPECT_FALSE (model.isEntered());
}
