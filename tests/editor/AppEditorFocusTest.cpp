// Keyboard focus in the real editor, clicked through a focused window: no control keeps or receives
// a focus it was not clicked into, and no arrow key changes a device the user did not click.
#include "EditorTestSupport.h"
#include "testing/TestWindow.h"

using namespace editor_test;
using namespace glim::testing_support;

namespace
{
// The editor sits in a real, focused TestWindow. "lps" is output index 1, so id 3 is selected;
// "DAW Out" is input index 0, so id 2 is selected. The tick applies the mode.
struct FocusFixture
{
    FocusFixture()
    {
        f.midi.outputs = { device ("Launchpad", "lp"), device ("Launchpad S", "lps"), device ("Synth", "s") };
        f.midi.launchpadIdentifier = "lps";
        f.midi.inputs = { device ("DAW Out", "d1"), device ("loopMIDI Port", "d2") };
        f.settings->setValue ("mcuPortName", "DAW Out");
        f.makeEditor();
        window = std::make_unique<TestWindow> (*f.editor);
        f.editor->timerCallback();
    }

    // Closes the window while the fixture's editor still exists.
    ~FocusFixture() { window.reset(); }

    void clickOn (juce::Component& control)
    {
        // Clicks through the window at the control's centre, then ticks so a mode change shows.
        window->clickAt (f.access->boundsOf (control).getCentre().toFloat());
        f.editor->timerCallback();
    }

    juce::String focusedName() const
    {
        // Names the focused component and its type for failure messages, or "nothing".
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused == nullptr ? juce::String ("nothing")
                                  : focused->getName() + " (" + typeid (*focused).name() + ")";
    }

    EditorFixture f;
    std::unique_ptr<TestWindow> window;
};
} // namespace

TEST (AppEditorFocus, SwitchingToTheDawTabAfterAControlLeavesTheChoosersUnfocused)
{
    enum Control
    {
        mono,
        knob,
        audioSettings
    };

    for (const auto control : { mono, knob, audioSettings })
    {
        FocusFixture x;
        auto& a = *x.f.access;
        // Indexed by Control, so each pass clicks one different control before the DAW tab.
        juce::Component* clicked[] = { &a.monoButton(), &a.boostKnob(), &a.audioSettingsButton() };
        SCOPED_TRACE ("after a click on control " + std::to_string ((int) control));

        x.clickOn (*clicked[control]);
        x.clickOn (a.dawTab());
        ASSERT_EQ (x.f.parameter (glim::ParamIds::mode), 1.0f);
        ASSERT_TRUE (a.portCombo().isShowing());

        EXPECT_FALSE (a.launchpadCombo().hasKeyboardFocus (true)) << "focused: " << x.focusedName();
        EXPECT_FALSE (a.portCombo().hasKeyboardFocus (true)) << "focused: " << x.focusedName();

        // Arrow keys would move a focused combo box's selection, so unchanged selections show no
        // chooser took them.
        for (const auto key : { juce::KeyPress::downKey, juce::KeyPress::upKey, juce::KeyPress::downKey })
            x.window->pressKey (juce::KeyPress (key));

        x.f.editor->timerCallback();
        EXPECT_EQ (a.launchpadCombo().getSelectedId(), 3) << "Launchpad S stays chosen";
        EXPECT_TRUE (x.f.midi.chosenOutputs.isEmpty()) << x.f.midi.chosenOutputs.joinIntoString (",");
        EXPECT_EQ (a.portCombo().getSelectedId(), 2) << "DAW Out stays chosen";
        EXPECT_EQ (x.f.settings->getValue ("mcuPortName"), "DAW Out");

        // The Launchpad chooser keeps its light, unfocused edge.
        const auto image = render (*x.f.editor);
        // The chooser's left edge, at (14, 83), is expected in the rule colour.
        expectColour (image, 14, 83, rule);
    }
}

TEST (AppEditorFocus, ChoosersAreLeftUnfocusedAfterUse)
{
    FocusFixture x;
    auto& a = *x.f.access;

    for (auto* chooser : { &a.styleCombo(), &a.launchpadCombo() })
    {
        x.clickOn (*chooser);
        // The click opens the combo's popup, which is closed before focus is checked.
        juce::PopupMenu::dismissAllActiveMenus();
        x.f.editor->timerCallback();

        EXPECT_FALSE (chooser->hasKeyboardFocus (true)) << "focused: " << x.focusedName();

        // Its edge stays light: the middle of its left side.
        const auto edge = a.boundsOf (*chooser);
        expectColour (render (*x.f.editor), edge.getX(), edge.getCentreY(), rule);
    }

    // Keys then reach no chooser.
    x.window->pressKey (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (a.launchpadCombo().getSelectedId(), 3);
    EXPECT_TRUE (x.f.midi.chosenOutputs.isEmpty());
}
