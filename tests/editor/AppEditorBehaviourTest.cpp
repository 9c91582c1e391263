/*
 * Tests the app editor's behaviour through EditorFixture and its access object. Covered are the
 * controls shown in each mode, the output and input device choosers, mouse hit areas and when the
 * editor's timer rests. Each test builds a fresh fixture and sets parameters, fake MIDI device
 * lists and settings before makeEditor. It then calls editor.timerCallback() by hand instead of
 * waiting for a timer. The helpers below turn a combo box into comparable (id, text) pairs and
 * read the settings file back from disk.
 */
#include "EditorTestSupport.h"
#include "testing/MessageDispatch.h"
#include "testing/TestAudio.h"

using namespace editor_test;
using namespace glim::testing_support;

namespace
{
using Items = std::vector<std::pair<int, juce::String>>;

// Collects (item id, item text) pairs in display order, so whole expected lists compare with one
// EXPECT_EQ.
Items itemsOf (const juce::ComboBox& combo)
{
    Items items;

    for (int i = 0; i < combo.getNumItems(); ++i)
        items.emplace_back (combo.getItemId (i), combo.getItemText (i));

    return items;
}

// Failure-message text only, e.g. {{1,"(None)"},{2,"A"}} gives "1:(None) 2:A ".
juce::String describe (const Items& items)
{
    juce::String text;

    for (const auto& [id, name] : items)
        text << id << ":" << name << " ";

    return text;
}

// Opens a separate PropertiesFile on the same file, read as XML. Only values actually written to
// disk are visible through it, not those held in the fixture's settings object.
juce::PropertiesFile reload (const juce::File& file)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return juce::PropertiesFile (file, options);
}
} // namespace

// Both mode groups start visible and only the first tick hides the other one. Checking both modes
// shows the tick picks the group from the parameter, not from a default.
TEST (AppEditorControls, BothModesShowUntilTheFirstTickThenOnlyTheCurrentOne)
{
    for (const auto mode : { 0, 1 })
    {
        EditorFixture f;
        f.setParameter (glim::ParamIds::mode, mode);
        auto& editor = f.makeEditor();
        auto& a = *f.access;

        for (auto* control : a.audioModeControls())
            EXPECT_TRUE (control->isVisible()) << "mode " << mode << " before the tick";
        for (auto* control : a.dawModeControls())
            EXPECT_TRUE (control->isVisible()) << "mode " << mode << " before the tick";

        // This first tick applies the mode to visibility and to which tab is selected.
        editor.timerCallback();

        for (auto* control : a.audioModeControls())
            EXPECT_EQ (control->isVisible(), mode == 0) << "mode " << mode << " after the tick";
        for (auto* control : a.dawModeControls())
            EXPECT_EQ (control->isVisible(), mode == 1) << "mode " << mode << " after the tick";

        EXPECT_EQ (a.audioTab().isSelected(), mode == 0);
        EXPECT_EQ (a.dawTab().isSelected(), mode == 1);
        EXPECT_EQ (a.launchpadLabel().findColour (juce::Label::textColourId), accent);
    }
}

TEST (AppEditorControls, TabsChangeTheModeAndTheNextTickFollows)
{
    EditorFixture f;
    auto& editor = f.makeEditor();
    auto& a = *f.access;
    editor.timerCallback();

    // The tab's click sets the mode parameter at once, but controls are shown or hidden only on
    // the next tick.
    a.dawTab().onClick();
    EXPECT_EQ (f.parameter (glim::ParamIds::mode), 1.0f);
    EXPECT_FALSE (a.portCombo().isVisible()) << "visibility waits for the tick";

    editor.timerCallback();
    EXPECT_TRUE (a.portCombo().isVisible());
    EXPECT_FALSE (a.styleCombo().isVisible());
    EXPECT_TRUE (a.dawTab().isSelected());
    EXPECT_FALSE (a.audioTab().isSelected());

    a.audioTab().onClick();
    editor.timerCallback();
    EXPECT_EQ (f.parameter (glim::ParamIds::mode), 0.0f);
    EXPECT_TRUE (a.styleCombo().isVisible());
    EXPECT_TRUE (a.audioTab().isSelected());
}

TEST (AppEditorControls, LaunchpadListIdsAndSelection)
{
    struct Case
    {
        const char* what;
        juce::Array<juce::MidiDeviceInfo> outputs;
        juce::String current;
        Items items;
        int selected;
    };

    // Item ids are the device index plus 2, with (None) always 1. A nameless device is left out
    // but still uses its id: in the third case "Synth" is 2, the nameless one would be 3, and
    // "Launchpad S" at index 2 is 4. The selection matches the current identifier; when two
    // devices share it, the later one (id 3) wins. An empty identifier selects (None).
    const Case cases[] = {
        { "no outputs", {}, {}, { { 1, "(None)" } }, 1 },
        { "no default output",
          { device ("Launchpad", "lp") },
          {},
          { { 1, "(None)" }, { 2, "Launchpad" } },
          1 },
        { "a nameless device still counts",
          { device ("Synth", "s"), device ("", "x"), device ("Launchpad S", "lps") },
          "lps",
          { { 1, "(None)" }, { 2, "Synth" }, { 4, "Launchpad S" } },
          4 },
        { "the later of two matches",
          { device ("Launchpad", "same"), device ("Launchpad copy", "same") },
          "same",
          { { 1, "(None)" }, { 2, "Launchpad" }, { 3, "Launchpad copy" } },
          3 },
    };

    for (const auto& c : cases)
    {
        EditorFixture f;
        f.midi.outputs = c.outputs;
        f.midi.launchpadIdentifier = c.current;
        f.makeEditor();
        auto& combo = f.access->launchpadCombo();

        EXPECT_EQ (itemsOf (combo), c.items) << c.what << ": " << describe (itemsOf (combo));
        EXPECT_EQ (combo.getSelectedId(), c.selected) << c.what;
    }
}

TEST (AppEditorControls, PortListMatchesTheRememberedName)
{
    struct Case
    {
        const char* what;
        juce::Array<juce::MidiDeviceInfo> inputs;
        juce::String portName;
        int selected;
    };

    // The remembered port is matched by device name, with the same ids. "x" (identifier "loopMIDI
    // Port") is not chosen, so the device at index 1 gives 3. With duplicate names the later one
    // at index 2 gives 4.
    const Case cases[] = {
        { "no inputs", {}, "loopMIDI Port", 1 },
        { "no remembered port", { device ("loopMIDI Port", "a") }, {}, 1 },
        { "matched by name, not identifier",
          { device ("x", "loopMIDI Port"), device ("loopMIDI Port", "b") },
          "loopMIDI Port",
          3 },
        { "the later of two matches",
          { device ("loopMIDI Port", "a"), device ("", "n"), device ("loopMIDI Port", "c") },
          "loopMIDI Port",
          4 },
    };

    for (const auto& c : cases)
    {
        EditorFixture f;
        f.midi.inputs = c.inputs;
        f.settings->setValue ("mcuPortName", c.portName);
        f.makeEditor();

        EXPECT_EQ (f.access->portCombo().getSelectedId(), c.selected) << c.what;
        EXPECT_EQ (f.access->portCombo().getItemText (0), "(None)") << c.what;
    }
}

TEST (AppEditorControls, ChoosingALaunchpadGoesThroughTheDeviceLayer)
{
    struct Case
    {
        const char* what;
        int chosenId;
        int devicesLeft; // devices still present when the choice is made
        juce::StringArray expectedCalls;
    };

    // Ids are A=2, B=3, C=4, so id 3 asks for "id-b" and (None) asks with an empty identifier. In
    // the last case C (id 4) has gone when chosen, so no request is made.
    const Case cases[] = {
        { "a device, by identifier", 3, 3, { "id-b" } },
        { "(None)", 1, 3, { "" } },
        { "a device that has gone since the list was built", 4, 2, {} },
    };

    for (const auto& c : cases)
    {
        EditorFixture f;
        f.midi.outputs = { device ("A", "id-a"), device ("B", "id-b"), device ("C", "id-c") };
        f.midi.launchpadIdentifier = "id-a";
        f.makeEditor();
        // removeRange(start, count) cuts the list from devicesLeft onward, e.g. 2 removes C and 3
        // removes nothing. The combo keeps the list it built earlier, because no change is
        // notified.
        f.midi.outputs.removeRange (c.devicesLeft, 3);

        f.access->launchpadCombo().setSelectedId (c.chosenId, juce::sendNotificationSync);

        EXPECT_EQ (f.midi.chosenOutputs, c.expectedCalls) << c.what;
    }
}

TEST (AppEditorControls, ChoosingAPortStoresItsNameAndSaves)
{
    struct Case
    {
        const char* what;
        int chosenId;
        juce::String storedName;
    };

    const Case cases[] = {
        { "(None) stores an empty name", 1, "" },
        { "a port stores its name", 3, "loopMIDI Port" },
    };

    for (const auto& c : cases)
    {
        EditorFixture f;
        f.midi.inputs = { device ("DAW Out", "a"), device ("loopMIDI Port", "b") };
        f.settings->setValue ("mcuPortName", "DAW Out");
        // Saving first puts "DAW Out" on disk and clears needsToBeSaved. A false needsToBeSaved
        // afterwards therefore shows the new choice was itself saved.
        f.settings->saveIfNeeded();
        f.makeEditor();
        // "DAW Out" is input index 0, so its id is 2.
        ASSERT_EQ (f.access->portCombo().getSelectedId(), 2);

        f.access->portCombo().setSelectedId (c.chosenId, juce::sendNotificationSync);

        EXPECT_EQ (f.settings->getValue ("mcuPortName", "unset"), c.storedName) << c.what;
        EXPECT_FALSE (f.settings->needsToBeSaved()) << c.what;
        auto saved = reload (f.settingsFile.getFile());
        EXPECT_EQ (saved.getValue ("mcuPortName", "unset"), c.storedName) << c.what << ": not on disk";
    }
}

TEST (AppEditorControls, WithoutDeviceLayerOrSettingsTheChoosersDoNothing)
{
    EditorFixture f;
    // With no device layer and no settings, both choosers hold only (None), and choices made in
    // them reach neither.
    f.services.devices = nullptr;
    f.services.settings = nullptr;
    auto& editor = f.makeEditor();
    // Setting DAW mode after construction makes the tick go through the port-list path too, with
    // no services to read from.
    f.setParameter (glim::ParamIds::mode, 1);
    editor.timerCallback();

    EXPECT_EQ (itemsOf (f.access->launchpadCombo()), (Items{ { 1, "(None)" } }));
    EXPECT_EQ (itemsOf (f.access->portCombo()), (Items{ { 1, "(None)" } }));

    f.access->launchpadCombo().setSelectedId (2, juce::sendNotificationSync);
    f.access->portCombo().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (f.midi.chosenOutputs.isEmpty());
    EXPECT_FALSE (f.settings->containsKey ("mcuPortName"));
}

TEST (AppEditorControls, ListsRebuildOnlyWhenTheDeviceNamesChange)
{
    EditorFixture f;
    f.midi.outputs = { device ("A", "id-a"), device ("B", "id-b") };
    f.midi.launchpadIdentifier = "id-a";
    auto& editor = f.makeEditor();
    auto& combo = f.access->launchpadCombo();
    ASSERT_EQ (combo.getSelectedId(), 2);

    // The same names: the shown choice is left alone even if the default output moved.
    f.midi.launchpadIdentifier = "id-b";
    // The device names are unchanged, so the notification does not rebuild the list, and the
    // selection stays on id 2 though the identifier now points to B.
    f.midi.notifyDeviceListChanged();
    editor.timerCallback();
    EXPECT_EQ (combo.getSelectedId(), 2);

    f.midi.outputs.add (device ("C", "id-c"));
    f.midi.notifyDeviceListChanged();
    editor.timerCallback();
    EXPECT_EQ (combo.getNumItems(), 4);
    // A new name forces a rebuild: (None), A, B, C is 4 items. The selection is taken afresh from
    // the current identifier id-b, which is id 3.
    EXPECT_EQ (combo.getSelectedId(), 3);

    // The port list follows only in DAW Meter mode.
    f.midi.inputs = { device ("loopMIDI Port", "p") };
    f.midi.notifyDeviceListChanged();
    editor.timerCallback();
    // In audio mode the port list is not rebuilt, so it still holds only (None); the DAW-mode tick
    // then adds the new port.
    EXPECT_EQ (f.access->portCombo().getNumItems(), 1);
    f.setParameter (glim::ParamIds::mode, 1);
    editor.timerCallback();
    EXPECT_EQ (f.access->portCombo().getNumItems(), 2);
}

TEST (AppEditorControls, DeviceListsAreReadOnlyAfterTheirChangeIsNotified)
{
    for (const auto mode : { 0, 1 })
    {
        EditorFixture f;
        f.setParameter (glim::ParamIds::mode, mode);
        f.midi.outputs = { device ("A", "id-a") };
        f.midi.inputs = { device ("DAW Out", "d") };
        auto& editor = f.makeEditor();
        auto& a = *f.access;
        auto& chooser = mode == 0 ? a.launchpadCombo() : a.portCombo();
        auto& list = mode == 0 ? f.midi.outputs : f.midi.inputs;
        SCOPED_TRACE ("mode " + std::to_string (mode));

        editor.timerCallback();
        // listReads counts reads of the fake device lists. From here on, ticks without a
        // notification must not add to it.
        const auto reads = f.midi.listReads;

        for (int i = 0; i < 10; ++i)
            editor.timerCallback();

        EXPECT_EQ (f.midi.listReads, reads) << "no tick reads an unchanged list";

        // A new device shows at the first tick after the notification, a vanished one goes as soon.
        list.add (device ("New", "n"));
        editor.timerCallback();
        // (None) plus A: the added device stays hidden until a change is notified.
        EXPECT_EQ (chooser.getNumItems(), 2) << "nothing was notified yet";
        f.midi.notifyDeviceListChanged();
        editor.timerCallback();
        EXPECT_EQ (chooser.getNumItems(), 3);
        EXPECT_EQ (chooser.getItemText (2), "New");

        // Removing the first device leaves "New" at item 1, right after (None).
        list.remove (0);
        f.midi.notifyDeviceListChanged();
        editor.timerCallback();
        EXPECT_EQ (chooser.getNumItems(), 2);
        EXPECT_EQ (chooser.getItemText (1), "New");
    }
}

TEST (AppEditorControls, AudioSettingsButtonCallsTheProcessorsHandlerWhenSet)
{
    EditorFixture f;
    f.makeEditor();
    auto& button = f.access->audioSettingsButton();

    EXPECT_EQ (button.getButtonText(), "Audio Settings...");
    // The handler is looked up at click time, so one assigned after the editor was built is still
    // called.
    button.onClick(); // no handler yet: nothing happens

    int calls = 0;
    f.onOpenAudioSettings = [&calls] { ++calls; };
    button.onClick();
    EXPECT_EQ (calls, 1);
}

TEST (AppEditorControls, ControlsFollowTheirParameters)
{
    EditorFixture f;
    f.makeEditor();
    auto& a = *f.access;

    // Style item ids are one above the parameter's choice index, so id 5 stores 4.
    a.styleCombo().setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (f.parameter (glim::ParamIds::meterStyle), 4.0f);

    a.boostKnob().setValue (12.5, juce::sendNotificationSync);
    EXPECT_EQ (f.parameter (glim::ParamIds::boostDb), 12.5f);

    a.monoButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (f.parameter (glim::ParamIds::monoSum), 1.0f);
}

TEST (AppEditorControls, DestructionAsksForTheLaunchpadReset)
{
    EditorFixture f;
    f.makeEditor();
    EXPECT_NE (dynamic_cast<glim::LookAndFeel_Fernhollow*> (&f.editor->getLookAndFeel()), nullptr);
    // The reset request comes only from destruction, not from building the editor.
    EXPECT_FALSE (f.processor.isResetRequested());

    f.access.reset();
    f.editor.reset();
    EXPECT_TRUE (f.processor.isResetRequested());
}

//==============================================================================
TEST (AppEditorMouse, ClickOnAnOrientationGroupChoosesIt)
{
    // Top, right, bottom, left: bottom-to-top, right-to-left, top-to-bottom, left-to-right.
    const int expectedValue[] = { 0, 3, 1, 2 };

    // Each group starts from an orientation other than the one it should set, so a click that did
    // nothing would fail. Group 0 expects 0, so it starts at 1; the others start at 0.
    for (int group = 0; group < 4; ++group)
    {
        EditorFixture f;
        f.setParameter (glim::ParamIds::orientation, group == 0 ? 1 : 0);
        auto& editor = f.makeEditor();
        // Areas are taken from a rendered editor, since hits are tested against what was painted.
        render (editor);

        const auto area = f.access->orientationArea (group);
        mouseUpAt (editor, firstPixelIn (area));
        EXPECT_EQ (f.parameter (glim::ParamIds::orientation), (float) expectedValue[group])
            << "group " << group;
    }
}

TEST (AppEditorMouse, ClicksOutsideThePaintedAreasChangeNothing)
{
    EditorFixture f;
    f.setParameter (glim::ParamIds::orientation, 2);
    auto& editor = f.makeEditor();
    render (editor);

    // Clicks on the pixels just outside every group, then one on the pads, must leave orientation
    // 2 unchanged.
    for (int group = 0; group < 4; ++group)
        for (const auto point : pixelsAround (f.access->orientationArea (group)))
            mouseUpAt (editor, point);

    mouseUpAt (editor, { 400.0f, 240.0f }); // on the pads

    EXPECT_EQ (f.parameter (glim::ParamIds::orientation), 2.0f);
}

TEST (AppEditorMouse, HelpLinkIsLiveOnlyWhileTheWarningsAreDrawn)
{
    struct Case
    {
        int mode;
        int height;
        bool linkShown;
    };

    // A 150-pixel editor has no room left for the warnings below the port row.
    const Case cases[] = { { 0, 445, false }, { 1, 445, true }, { 1, 150, false } };

    for (const auto& c : cases)
    {
        EditorFixture f;
        f.setParameter (glim::ParamIds::mode, c.mode);
        auto& editor = f.makeEditor();
        // The tick applies the mode before the resize and render, so the warnings depend on both
        // mode and height.
        editor.timerCallback();
        editor.setSize (640, c.height);
        render (editor);

        const auto link = f.access->moreHelpArea();
        // moreHelpArea is empty whenever the link is not drawn.
        EXPECT_EQ (! link.isEmpty(), c.linkShown) << "mode " << c.mode << ", height " << c.height;

        if (c.linkShown)
        {
            const auto warnings = f.access->warningArea().toFloat();
            EXPECT_TRUE (warnings.contains (link.getCentre()));
            // The link's bottom must lie within half a pixel of the warning area's bottom.
            EXPECT_NEAR (link.getBottom(), warnings.getBottom(), 0.5f) << "the link ends the warning area";
        }
    }
}

TEST (AppEditorMouse, PointingHandOverTheClickableAreasOnly)
{
    EditorFixture f;
    f.setParameter (glim::ParamIds::mode, 1);
    auto& editor = f.makeEditor();
    editor.timerCallback();
    render (editor);

    struct Case
    {
        juce::Point<float> position;
        bool hand;
    };

    // Both clickable areas show the hand; a point on the pads and another point elsewhere do not.
    const Case cases[] = {
        { f.access->orientationArea (1).getCentre(), true },
        { f.access->moreHelpArea().getCentre(), true },
        { { 400.0f, 240.0f }, false },
        { { 100.0f, 160.0f }, false },
    };

    for (const auto& c : cases)
    {
        mouseMoveAt (editor, c.position);
        EXPECT_EQ (pointingHandAt (editor, c.position), c.hand) << c.position.toString();
    }

    const auto groupCentre = f.access->orientationArea (0).getCentre();
    mouseMoveAt (editor, groupCentre);
    // Leaving the editor after hovering a group must drop the pointing hand again.
    mouseExitAt (editor, groupCentre);
    EXPECT_FALSE (pointingHandAt (editor, groupCentre));
}

//==============================================================================
namespace
{
/** Ticks the editor until its picture stops changing and the tick rests; false if it never does. */
bool tickUntilResting (glim::AppEditor& editor)
{
    // The cap of ten times the still-tick count stops an editor that never rests from looping
    // forever; false is returned instead.
    for (int i = 0; i < 10 * glim::AppEditor::stillTicksBeforeResting && editor.isTimerRunning(); ++i)
        editor.timerCallback();

    return ! editor.isTimerRunning();
}
} // namespace

// The time, not the count of ticks: the README promises a rest after half a second on which
// nothing changed.
TEST (AppEditorTicks, RestHalfASecondAfterTheLastChange)
{
    EditorFixture f;
    auto& editor = f.makeEditor();
    ASSERT_TRUE (tickUntilResting (editor));

    f.setParameter (glim::ParamIds::meterStyle, 2); // wakes the tick, which shows the change at once
    // The parameter change wakes the timer through the message loop, so messages are pumped until
    // it runs.
    ASSERT_TRUE (dispatchMessagesUntil ([&editor] { return editor.isTimerRunning(); }));
    double stillMs = 0.0;

    for (int i = 0; i < 1000 && editor.isTimerRunning(); ++i)
    {
        // The interval before each tick is added up as simulated elapsed time. Resting between 450
        // and 550 ms means the rest is timed in milliseconds, not a fixed number of ticks.
        stillMs += editor.getTimerInterval();
        editor.timerCallback();
    }

    EXPECT_FALSE (editor.isTimerRunning());
    EXPECT_GE (stillMs, 450.0);
    EXPECT_LE (stillMs, 550.0);
}

TEST (AppEditorTicks, RestWhileStillAndWakeForTheMeterParametersAndDevices)
{
    EditorFixture f;
    f.midi.outputs = { device ("A", "id-a") };
    auto& editor = f.makeEditor();
    auto& a = *f.access;
    // Rate and block size are set before any processBlock call.
    f.processor.setRateAndBufferSizeDetails (44100.0, 256);
    f.processor.prepareToPlay (44100.0, 256);

    auto runBlocks = [&f] (float magnitude, int count)
    {
        for (int block = 0; block < count; ++block)
        {
            // A magnitude of 0 gives silent blocks and 1 gives full-scale ones.
            auto buffer = alternatingBlock (2, 256, magnitude);
            juce::MidiBuffer midi;
            f.processor.processBlock (buffer, midi);
        }
    };

    runBlocks (0.0f, 8);
    // One tick short of stillTicksBeforeResting, the timer must still be running.
    for (int i = 0; i < glim::AppEditor::stillTicksBeforeResting - 1; ++i)
        editor.timerCallback();
    EXPECT_TRUE (editor.isTimerRunning()) << "rests only after half a second of still ticks";
    ASSERT_TRUE (tickUntilResting (editor));

    // The meter moves: the tick wakes and the picture follows at once.
    const auto stillFrame = a.padView().getShownFrame();
    runBlocks (1.0f, 8);
    EXPECT_TRUE (dispatchMessagesUntil ([&editor] { return editor.isTimerRunning(); }));
    EXPECT_NE (a.padView().getShownFrame(), stillFrame);
    // A long silent run lets the meter settle so the editor can rest again.
    runBlocks (0.0f, 200);
    ASSERT_TRUE (tickUntilResting (editor));

    // A parameter changed anywhere: the tick shows the new style.
    f.setParameter (glim::ParamIds::meterStyle, 2);
    EXPECT_TRUE (dispatchMessagesUntil ([&editor] { return editor.isTimerRunning(); }));
    ASSERT_TRUE (tickUntilResting (editor));

    // A device came: the chooser shows it at once.
    f.midi.outputs.add (device ("New", "n"));
    f.midi.notifyDeviceListChanged();
    // A device notification wakes the editor and rebuilds the chooser synchronously, with no
    // message pumping; the new device is listed last.
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (a.launchpadCombo().getItemText (a.launchpadCombo().getNumItems() - 1), "New");

    // In DAW Meter mode the picture comes from the DAW's messages, which wake nobody: no rest.
    f.setParameter (glim::ParamIds::mode, glim::MeterMode::daw);
    // Only waking matters here, so the result is ignored; afterwards the editor must not rest.
    dispatchMessagesUntil ([&editor] { return editor.isTimerRunning(); });
    EXPECT_FALSE (tickUntilResting (editor));
}
