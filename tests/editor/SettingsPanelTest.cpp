/*
 * Tests the audio settings panel by building it on a real juce::AudioDeviceManager, walking its
 * child components and rendering it to an image to check layout, colours and look and feel. One
 * test starts a dummy JACK server with four capture channels and drives the panel's input channel
 * list with Return presses, checking that the device keeps exactly one pair of inputs active. The
 * last test launches the settings dialog twice and checks, through the desktop's top-level
 * components, that Escape deletes both the window and its panel each time.
 */
#include "devices/JackAudioDeviceType.h"
#include "editor/SettingsPanel.h"
#include "testing/ImageTestSupport.h"
#include "testing/JackTestServer.h"
#include "testing/MessageDispatch.h"

#include <gtest/gtest.h>

using namespace glim::testing_support;
using glim::CleanDeviceSelector;
using glim::launchAudioSettingsDialog;
using glim::SettingsPanel;

namespace
{
// Collects every descendant of root, at any depth, that dynamic_casts to ComponentType, in
// depth-first order: each child is added before its own descendants, and root itself is never
// included.
template <typename ComponentType>
std::vector<ComponentType*> findAll (juce::Component& root)
{
    std::vector<ComponentType*> found;

    for (auto* child : root.getChildren())
    {
        if (auto* match = dynamic_cast<ComponentType*> (child))
            found.push_back (match);

        const auto below = findAll<ComponentType> (*child);
        found.insert (found.end(), below.begin(), below.end());
    }

    return found;
}

// Copies the combo box's item texts by index so a test can search them with contains.
juce::StringArray itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;

    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));

    return items;
}

// Scans the desktop's top-level components for a DialogWindow named "Audio Settings" and returns
// the first match. A null result is how the dialog test tells that the window has been deleted.
juce::DialogWindow* findAudioSettingsDialog()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (dialog->getName() == "Audio Settings")
                return dialog;

    return nullptr;
}
} // namespace

//==============================================================================
TEST (SettingsPanel, HeaderRuleAndSelectorLayout)
{
    juce::AudioDeviceManager deviceManager;
    SettingsPanel panel (deviceManager);

    // A panel built without an explicit size starts at 500 by 316.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 500, 316));

    const auto selectors = findAll<CleanDeviceSelector> (panel);
    ASSERT_EQ (selectors.size(), 1u);
    // The framework's selector then trims its own height to its content.
    const auto bounds = selectors.front()->getBounds();
    // The height is replaced by 265 before comparing, so only position and width are pinned.
    // Insets of 14 px on both sides give 500 - 28 = 472, and the top at 37 sits one row below the
    // rule at 36.
    EXPECT_EQ (bounds.withHeight (265), juce::Rectangle<int> (14, 37, 472, 265));
    EXPECT_GT (bounds.getHeight(), 0);
    EXPECT_LE (bounds.getHeight(), 265);
    EXPECT_TRUE (selectors.front()->isVisible());

    const auto image = render (panel);

    // The rule spans the full width at y 36, with paper above and beside the selector below.
    for (const auto x : { 0, 13, 250, 499 })
    {
        // Sampled at the left edge, inside the 14 px margin, in the middle and at the last column.
        EXPECT_EQ (image.getPixelAt (x, 36), rule) << x;
        EXPECT_EQ (image.getPixelAt (x, 35), paper) << x;
    }

    EXPECT_EQ (image.getPixelAt (5, 37), paper);
    EXPECT_EQ (image.getPixelAt (495, 300), paper);

    // The header starts 14 px in, grey, vertically centred above the rule.
    int left = 500, top = 36, bottom = 0, darkest = 255;

    // Builds the bounding box of every non-paper pixel above the rule and tracks the lowest green
    // channel among them. Because left starts at the full width, an empty header leaves it at 500
    // and fails the check below.
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 500; ++x)
        {
            const auto c = image.getPixelAt (x, y);

            if (c == paper)
                continue;

            left = std::min (left, x);
            top = std::min (top, y);
            bottom = std::max (bottom, y);
            darkest = std::min (darkest, (int) c.getGreen());
        }

    EXPECT_GE (left, 14);
    EXPECT_LE (left, 16);
    // The midpoint of the inked rows must lie within 2 of row 18, half of the 36 rows above the
    // rule.
    EXPECT_NEAR ((top + bottom) / 2, 18, 2);
    // Green serves as the darkness measure: the header may be lighter than slate, but no more than
    // 2 levels darker.
    EXPECT_GE (darkest, slate.getGreen() - 2) << "the header is grey, never darker";
}

TEST (SettingsPanel, SelectorFollowsThePanelSizeAndNeverGoesNegative)
{
    juce::AudioDeviceManager deviceManager;
    SettingsPanel panel (deviceManager);
    auto* selector = findAll<CleanDeviceSelector> (panel).front();

    panel.setSize (640, 480);
    // At 640 wide the selector is 640 - 28 = 612 wide. The height is zeroed because the selector
    // sets its own.
    EXPECT_EQ (selector->getBounds().withHeight (0), juce::Rectangle<int> (14, 37, 612, 0));

    panel.setSize (20, 40);
    // At 20 wide, 20 - 28 would be -8; the width is expected to clamp to 0, and the height must
    // not go negative either.
    EXPECT_EQ (selector->getBounds().withHeight (0), juce::Rectangle<int> (14, 37, 0, 0));
    EXPECT_GE (selector->getHeight(), 0);
}

TEST (SettingsPanel, SelectorIsDrawnWithThePanelsLookAndFeel)
{
    juce::AudioDeviceManager deviceManager;
    SettingsPanel panel (deviceManager);

    // The panel installs the app's own look-and-feel type.
    EXPECT_NE (dynamic_cast<glim::LookAndFeel_Fernhollow*> (&panel.getLookAndFeel()), nullptr);

    // Each combo box must use the very same look-and-feel object as the panel, not just an equal
    // type.
    for (auto* box : findAll<juce::ComboBox> (panel))
        EXPECT_EQ (&box->getLookAndFeel(), &panel.getLookAndFeel());

    // Each panel brings its own look and feel.
    SettingsPanel other (deviceManager);
    // Two panels on one device manager still get separate look-and-feel objects.
    EXPECT_NE (&other.getLookAndFeel(), &panel.getLookAndFeel());
}

//==============================================================================
namespace
{
/** Switches the manager, given the app's device types on the client, to JACK once the server has
    come up; false when it never does. */
bool openJackInput (juce::AudioDeviceManager& deviceManager, glim::JackClient& client)
{
    glim::JackAudioDeviceType::addAppTypes (deviceManager, client);
    // Asks for 2 inputs and 0 outputs with no saved state. The final false means no default device
    // is picked if opening fails. The app's types are registered first, so JACK is among them.
    deviceManager.initialise (2, 0, nullptr, false);
    juce::AudioIODeviceType* jack = nullptr;

    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type->getTypeName() == "JACK")
            jack = type;

    if (jack == nullptr)
        return false;

    // The server takes a moment to start accepting clients; the client looks for it every 2 s.
    dispatchMessagesUntil ([&] { return client.isRunning(); }, 3 * glim::JackClient::serverRetryMilliseconds);
    // Once the client is running, a rescan lets the JACK type list the server's ports. Waiting is
    // capped at three retry intervals; success is judged solely by whether a current device exists
    // afterwards.
    jack->scanForDevices();

    deviceManager.setCurrentAudioDeviceType ("JACK", true);
    return deviceManager.getCurrentAudioDevice() != nullptr;
}
} // namespace

TEST (SettingsPanel, OffersTheJackDeviceWithAtMostTwoInputChannels)
{
    // Four capture channels, of which the panel offers two.
    glim::JackTestServer server (48000, 256, 4);

    // Skips rather than fails on machines where jackd cannot run.
    if (! server.isRunning())
        GTEST_SKIP() << "jackd could not be started";

    glim::JackClient client ("Glimmerbar");
    juce::AudioDeviceManager deviceManager;
    ASSERT_TRUE (openJackInput (deviceManager, client)) << "the dummy JACK server did not come up";

    SettingsPanel panel (deviceManager);

    // One device list, naming the server's capture client; no output or MIDI choices.
    int deviceBoxes = 0;
    for (auto* box : findAll<juce::ComboBox> (panel))
    {
        // A device box is recognised by listing "system", the server's capture client. Exactly one
        // such box must exist, and it must show that client.
        if (itemsOf (*box).contains ("system"))
        {
            ++deviceBoxes;
            EXPECT_EQ (box->getText(), "system");
        }
    }

    EXPECT_EQ (deviceBoxes, 1);

    const auto lists = findAll<juce::ListBox> (panel);
    ASSERT_EQ (lists.size(), 1u) << "only the input channel list";
    auto& channels = *lists.front();
    // Four capture channels appear as two rows, one per stereo pair.
    ASSERT_EQ (channels.getListBoxModel()->getNumRows(), 2) << "four inputs shown as two pairs";

    const auto activeInputs = [&deviceManager]
    { return deviceManager.getCurrentAudioDevice()->getActiveInputChannels(); };

    EXPECT_LE (activeInputs().countNumberOfSetBits(), 2);

    // Switching on the second pair switches the first off, and back.
    for (const auto row : { 1, 0, 1 })
    {
        channels.selectRow (row);
        ASSERT_TRUE (channels.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

        // The device reopens through the message loop, so the test dispatches until exactly the
        // chosen pair is active.
        dispatchMessagesUntil (
            [&]
            {
                const auto active = activeInputs();
                return active.countNumberOfSetBits() == 2 && active[row * 2] && active[row * 2 + 1];
            });

        const auto active = activeInputs();
        EXPECT_EQ (active.countNumberOfSetBits(), 2) << "row " << row;
        EXPECT_TRUE (active[row * 2] && active[row * 2 + 1]) << "row " << row;
        // Each switch must leave no output channels open.
        EXPECT_EQ (deviceManager.getCurrentAudioDevice()->getActiveOutputChannels().countNumberOfSetBits(),
                   0);
    }

    // Closes the device while the JACK client and server, destroyed after the manager, are still
    // alive.
    deviceManager.closeAudioDevice();
}

//==============================================================================
TEST (AudioSettingsDialog, OpensANewPanelEachTimeAndEscapeDeletesIt)
{
    tolerateXErrors();
    juce::AudioDeviceManager deviceManager;

    // Opening twice shows that each launch builds a fresh dialog and panel.
    for (int opening = 0; opening < 2; ++opening)
    {
        launchAudioSettingsDialog (deviceManager);

        auto* dialog = findAudioSettingsDialog();
        ASSERT_NE (dialog, nullptr);

        // The SafePointer turns null when the panel is deleted, so the test can watch for deletion
        // without holding a dangling pointer.
        juce::Component::SafePointer<juce::Component> panel (dialog->getContentComponent());
        ASSERT_NE (dynamic_cast<SettingsPanel*> (panel.getComponent()), nullptr);
        EXPECT_TRUE (dialog->isCurrentlyModal());
        EXPECT_FALSE (dialog->isResizable());
        EXPECT_TRUE (dialog->isUsingNativeTitleBar());
        EXPECT_EQ (dialog->getBackgroundColour(), paper);

        // Calling through juce::Component still reaches the dialog's own keyPressed override by
        // virtual dispatch.
        auto& window = static_cast<juce::Component&> (*dialog);
        EXPECT_TRUE (window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        // Both the panel and the window must disappear; waiting on the panel alone would miss a
        // window that outlives its content.
        EXPECT_TRUE (dispatchMessagesUntil (
            [&panel] { return panel == nullptr && findAudioSettingsDialog() == nullptr; }))
            << "the closed dialog deletes itself and its panel";
    }
}
