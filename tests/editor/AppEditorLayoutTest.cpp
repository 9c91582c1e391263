/*
 * Checks where the editor places its controls in both modes and at several heights, reading each
 * control's bounds in editor coordinates through AppEditorTestAccess. Each test builds a fresh
 * EditorFixture and sets the mode parameter before or after making the editor. It calls
 * timerCallback before reading bounds, and switches mode between ticks, because the mode-dependent
 * parts, the warnings above all, follow the mode only on a tick. Expected rectangles are absolute
 * pixels at the default 640 x 445 unless the test resizes.
 */
#include "EditorTestSupport.h"

using namespace editor_test;
using namespace glim::testing_support;

namespace
{
// One expected placement, with a name that only labels a failure message.
struct Placement
{
    const char* name;
    juce::Component* component;
    juce::Rectangle<int> bounds;
};

// Compares each component's bounds in editor coordinates with its expected rectangle and prints
// both on a mismatch, so one call reports every misplaced control, not just the first.
void expectPlacements (const glim::AppEditorTestAccess& access, const std::vector<Placement>& placements)
{
    for (const auto& p : placements)
        EXPECT_EQ (access.boundsOf (*p.component), p.bounds)
            << p.name << " is at " << access.boundsOf (*p.component).toString() << ", expected "
            << p.bounds.toString();
}
} // namespace

TEST (AppEditorLayout, AudioColumnAndTabsAtDefaultSize)
{
    EditorFixture f;
    auto& editor = f.makeEditor();
    // Ticked once so the editor settles on the current mode's controls before any bounds are read.
    editor.timerCallback();
    auto& a = *f.access;

    EXPECT_EQ (editor.getWidth(), 640);
    EXPECT_EQ (editor.getHeight(), 445);
    // The caption and combo pairs sit 18 apart: 51 + 18 = 69 and 111 + 18 = 129. The settings
    // button ends at 403 + 28 = 431, leaving 14 at the bottom of 445, the same as the left margin.
    expectPlacements (a, {
                             { "launchpad caption", &a.launchpadLabel(), { 14, 51, 164, 14 } },
                             { "launchpad combo", &a.launchpadCombo(), { 14, 69, 164, 28 } },
                             { "style caption", &a.styleLabel(), { 14, 111, 164, 14 } },
                             { "style combo", &a.styleCombo(), { 14, 129, 164, 28 } },
                             { "boost caption", &a.boostLabel(), { 14, 190, 164, 14 } },
                             { "knob", &a.boostKnob(), { 44, 208, 104, 122 } },
                             { "mono", &a.monoButton(), { 46, 330, 100, 40 } },
                             { "settings", &a.audioSettingsButton(), { 14, 403, 164, 28 } },
                             { "audio tab", &a.audioTab(), { 192, 0, 224, 36 } },
                             { "daw tab", &a.dawTab(), { 416, 0, 224, 36 } },
                         });
    EXPECT_TRUE (a.warningArea().isEmpty());
}

TEST (AppEditorLayout, DawColumnLeavesTheRestForTheWarnings)
{
    EditorFixture f;
    // Set before the editor is made, so it opens in the mode with the port chooser.
    f.setParameter (glim::ParamIds::mode, 1);
    auto& editor = f.makeEditor();
    editor.timerCallback();
    auto& a = *f.access;

    expectPlacements (a, {
                             { "launchpad caption", &a.launchpadLabel(), { 14, 51, 164, 14 } },
                             { "launchpad combo", &a.launchpadCombo(), { 14, 69, 164, 28 } },
                             { "port caption", &a.portLabel(), { 14, 105, 164, 14 } },
                             { "port combo", &a.portCombo(), { 14, 123, 164, 28 } },
                         });
    // The warnings start 8 below the port combo (123 + 28 + 8 = 159) and run to 159 + 272 = 431,
    // the same 14 above the bottom edge as the settings button.
    EXPECT_EQ (a.warningArea(), juce::Rectangle<int> (14, 159, 164, 272));

    // Back in Audio Meter mode the warnings go away with the next tick.
    f.setParameter (glim::ParamIds::mode, 0);
    editor.timerCallback();
    EXPECT_TRUE (a.warningArea().isEmpty());
    EXPECT_EQ (a.boundsOf (a.styleCombo()), juce::Rectangle<int> (14, 129, 164, 28));
}

TEST (AppEditorLayout, ShorterEditorSharesFreeHeightThenShrinksTheLowerGapAndButton)
{
    struct Case
    {
        int height;
        int boostCaptionY;
        juce::Rectangle<int> settings;
    };

    // From 445 to 425 the 20 lost pixels come equally out of both gaps, 10 each, so the caption
    // moves 190 to 180 and the button 403 to 383. At 380 the button's bottom stays at 380 - 14 =
    // 366, so its height becomes 366 - 345 = 21.
    const Case cases[] = {
        { 445, 190, { 14, 403, 164, 28 } }, // 33 above the caption, 33 above the button
        { 425, 180, { 14, 383, 164, 28 } }, // 23 and 23
        { 395, 165, { 14, 353, 164, 28 } }, // the upper gap at its minimum of 8, the lower 8
        { 380, 165, { 14, 345, 164, 21 } }, // no lower gap left: the button gets shorter
    };

    for (const auto& c : cases)
    {
        EditorFixture f;
        auto& editor = f.makeEditor();
        editor.setSize (640, c.height);
        auto& a = *f.access;

        EXPECT_EQ (a.boundsOf (a.boostLabel()).getY(), c.boostCaptionY) << "height " << c.height;
        // The knob sits 18 below its caption and the mono button 140 below it (18 + the knob's
        // 122), whatever the height.
        EXPECT_EQ (a.boundsOf (a.boostKnob()).getY(), c.boostCaptionY + 18) << "height " << c.height;
        EXPECT_EQ (a.boundsOf (a.monoButton()).getY(), c.boostCaptionY + 140) << "height " << c.height;
        EXPECT_EQ (a.boundsOf (a.audioSettingsButton()), c.settings) << "height " << c.height;
    }
}

TEST (AppEditorLayout, OrientationAreasSurroundThePictureAtDefaultSize)
{
    EditorFixture f;
    auto& editor = f.makeEditor();
    // Rendered so the pad view has laid out its groups before their areas are read.
    render (editor);
    auto& a = *f.access;

    // Group centres (342, 73), (594, 167), (490, 409) and (238, 315) for a 37-pixel cell.
    const juce::Rectangle<float> expected[] = {
        { 272.5f, 55.0f, 139.0f, 36.0f },
        { 576.0f, 97.5f, 36.0f, 139.0f },
        { 420.5f, 391.0f, 139.0f, 36.0f },
        { 220.0f, 245.5f, 36.0f, 139.0f },
    };

    // Each expected area is centred on its listed group centre, e.g. 272.5 + 139 / 2 = 342 and 55
    // + 36 / 2 = 73 for group 0; the side groups swap width and height.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (a.orientationArea (i), expected[i])
            << "group " << i << " is " << a.orientationArea (i).toString();
}
