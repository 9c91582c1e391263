#include "editor/AppEditor.h"

#include "editor/Dialogs.h"
#include "editor/EditorText.h"
#include "editor/HelpPanel.h"
#include "editor/KeywordHighlighter.h"
#include "editor/PadPicture.h"
#include "editor/Palette.h"
#include "core/ProductInfo.h"
#include "engine/LaunchpadEngine.h"
#include "processor/AppProcessor.h"

namespace glim
{

namespace
{
// Layout, in pixels.
constexpr int editorWidth = 640;
constexpr int editorHeight = 445;
constexpr int leftColumnWidth = 192;
constexpr int tabBarHeight = 36;
constexpr int columnMargin = 14;
constexpr int captionHeight = 14;
constexpr int captionGap = 4;
constexpr int controlHeight = 28;
constexpr int audioRowGap = 14;
constexpr int dawRowGap = 8;
constexpr int audioColumnFixedItems = captionHeight + captionGap + 40 + controlHeight;
constexpr int minimumBoostGap = 8;
constexpr int monoWidth = 100;
constexpr int monoHeight = 40;
constexpr int pictureInset = 16;
constexpr int selectorMarginX = 60;
constexpr int selectorMarginY = 40;

constexpr int noneItemId = 1;
constexpr int firstDeviceItemId = 2;

/** Remembers the devices' names. False when they are the known ones and the combo is filled: an
    unchanged list keeps the user's view, but the first build always runs so that "(None)" shows. */
bool takeChangedNames (const juce::Array<juce::MidiDeviceInfo>& devices, juce::StringArray& knownNames,
                       const juce::ComboBox& combo)
{
    juce::StringArray names;

    for (const auto& device : devices)
        names.add (device.name);

    if (names == knownNames && combo.getNumItems() > 0)
        return false;

    knownNames = names;
    return true;
}

/** Refills a device chooser: "(None)", then every named device under an id that follows its place
    in the list; selects the last device `isCurrent` accepts, else "(None)". */
template <typename IsCurrent>
void fillDeviceCombo (juce::ComboBox& combo, const juce::Array<juce::MidiDeviceInfo>& devices,
                      IsCurrent isCurrent)
{
    combo.clear (juce::dontSendNotification);
    combo.addItem ("(None)", noneItemId);
    auto selected = noneItemId;

    for (int i = 0; i < devices.size(); ++i)
    {
        if (devices[i].name.isNotEmpty())
            combo.addItem (devices[i].name, i + firstDeviceItemId);

        if (isCurrent (devices[i]))
            selected = i + firstDeviceItemId;
    }

    combo.setSelectedId (selected, juce::dontSendNotification);
}
} // namespace

AppEditor::AppEditor (AppProcessor& p, EditorServices servicesToUse)
    : juce::AudioProcessorEditor (p)
    , processor (p)
    , services (std::move (servicesToUse))
    , modeValue (*p.parameters.getRawParameterValue (ParamIds::mode))
    , styleValue (*p.parameters.getRawParameterValue (ParamIds::meterStyle))
    , orientationValue (*p.parameters.getRawParameterValue (ParamIds::orientation))
    , audioTab (lookAndFeel, "Audio meter", Palette::accent)
    , mcuTab (lookAndFeel, "MCU meter", Palette::ink)
    , boostKnob (lookAndFeel, 96.0f, {}, "dB")
    , monoButton (lookAndFeel)
{
    setLookAndFeel (&lookAndFeel);
    setSize (editorWidth, editorHeight);
    setInterceptsMouseClicks (true, true);

    // Clicks on the tabs and the painted areas would otherwise pass the keyboard focus on to the
    // Launchpad chooser, which then shows its focused border.
    setMouseClickGrabsKeyboardFocus (false);
    audioTab.setMouseClickGrabsKeyboardFocus (false);
    mcuTab.setMouseClickGrabsKeyboardFocus (false);

    setupSectionLabel (launchpadLabel, "Launchpad");
    addAndMakeVisible (launchpadLabel);
    launchpadCombo.setJustificationType (juce::Justification::centred);
    refreshLaunchpadList();
    launchpadCombo.onChange = [this] { launchpadChosen(); };
    addAndMakeVisible (launchpadCombo);

    audioTab.onClick = [this]
    { processor.parameters.getParameterAsValue (ParamIds::mode) = MeterMode::audio; };
    mcuTab.onClick = [this] { processor.parameters.getParameterAsValue (ParamIds::mode) = MeterMode::daw; };
    addAndMakeVisible (audioTab);
    addAndMakeVisible (mcuTab);

    setupSectionLabel (portLabel, "Virtual MIDI Port");
    addAndMakeVisible (portLabel);
    portCombo.setJustificationType (juce::Justification::centred);
    refreshPortList();
    portCombo.onChange = [this] { portChosen(); };
    addAndMakeVisible (portCombo);

    setupSectionLabel (styleLabel, "Style");
    addAndMakeVisible (styleLabel);
    styleCombo.addItemList ({ "Left", "Center", "Right", "Wide", "Butterfly" }, 1);
    styleCombo.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (styleCombo);
    styleAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        processor.parameters, ParamIds::meterStyle, styleCombo);

    setupSectionLabel (boostLabel, "Boost");
    addAndMakeVisible (boostLabel);
    addAndMakeVisible (boostKnob);
    boostAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor.parameters, ParamIds::boostDb, boostKnob);

    audioSettingsButton.setButtonText ("Audio Settings...");
    audioSettingsButton.onClick = [this]
    {
        if (services.openAudioSettings)
            services.openAudioSettings();
    };
    addAndMakeVisible (audioSettingsButton);

    monoButton.setButtonText ("Mono Sum");
    addAndMakeVisible (monoButton);
    monoAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processor.parameters, ParamIds::monoSum, monoButton);

    // Both modes' controls stay visible until the first tick applies the mode.
    updateTabs();
    startTimer (16);
}

AppEditor::~AppEditor()
{
    stopTimer();
    setLookAndFeel (nullptr);
    // The next audio block darkens the Launchpad.
    processor.requestReset();
}

int AppEditor::currentMode() const
{
    return (int) modeValue.load();
}

//==============================================================================
void AppEditor::placeRow (juce::Rectangle<int>& area, juce::Label& caption, juce::Component& control)
{
    caption.setBounds (area.removeFromTop (captionHeight));
    area.removeFromTop (captionGap);
    control.setBounds (area.removeFromTop (controlHeight));
}

void AppEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    const auto x0 = juce::jmin (width, leftColumnWidth);
    const auto tabsWidth = width - x0;
    const auto tabHeight = juce::jmin (height, tabBarHeight);
    audioTab.setBounds (x0, 0, tabsWidth / 2, tabHeight);
    mcuTab.setBounds (x0 + tabsWidth / 2, 0, tabsWidth - tabsWidth / 2, tabHeight);

    // The left column below the tab rule, inset on every side.
    juce::Rectangle<int> column (columnMargin, tabBarHeight + 1 + columnMargin,
                                 leftColumnWidth - 2 * columnMargin,
                                 juce::jmax (0, height - (tabBarHeight + 1) - 2 * columnMargin));
    placeRow (column, launchpadLabel, launchpadCombo);

    if (currentMode() != MeterMode::audio)
    {
        column.removeFromTop (dawRowGap);
        placeRow (column, portLabel, portCombo);
        column.removeFromTop (dawRowGap);
        warningArea = column;
        return;
    }

    warningArea = {};
    column.removeFromTop (audioRowGap);
    placeRow (column, styleLabel, styleCombo);

    // The free height goes equally above the Boost caption and above the settings button.
    const auto knobHeight = boostKnob.getPreferredHeight();
    const auto remaining = column.getHeight();
    const auto gap = juce::jmin (
        juce::jmax (minimumBoostGap, (remaining - knobHeight - audioColumnFixedItems) / 2), remaining);
    column.removeFromTop (gap);
    boostLabel.setBounds (column.removeFromTop (captionHeight));
    column.removeFromTop (captionGap);

    const auto knobBand = column.removeFromTop (knobHeight);
    const auto knobWidth = boostKnob.getPreferredWidth();
    boostKnob.setBounds (column.getX() + column.getWidth() / 2 - knobWidth / 2, knobBand.getY(), knobWidth,
                         knobHeight);

    monoButton.setBounds (column.getX() + (column.getWidth() - monoWidth) / 2, column.getY(), monoWidth,
                          monoHeight);
    column.removeFromTop (monoHeight);

    audioSettingsButton.setBounds (column.removeFromBottom (controlHeight));
}

//==============================================================================
void AppEditor::refreshLaunchpadList()
{
    auto* midi = services.devices;
    const auto devices = midi != nullptr ? midi->getOutputDevices() : juce::Array<juce::MidiDeviceInfo>();

    if (! takeChangedNames (devices, knownOutputNames, launchpadCombo))
        return;

    const auto current = midi != nullptr ? midi->getLaunchpadOutputIdentifier() : juce::String();
    fillDeviceCombo (launchpadCombo, devices,
                     [&current] (const juce::MidiDeviceInfo& device)
                     { return device.identifier == current; });
}

void AppEditor::refreshPortList()
{
    auto* midi = services.devices;
    const auto devices = midi != nullptr ? midi->getInputDevices() : juce::Array<juce::MidiDeviceInfo>();

    if (! takeChangedNames (devices, knownInputNames, portCombo))
        return;

    const auto current = services.settings != nullptr
                             ? services.settings->getValue (LaunchpadEngine::mcuPortNameKey)
                             : juce::String();

    // The port is remembered by name: identifiers of virtual ports change between sessions.
    fillDeviceCombo (portCombo, devices,
                     [&current] (const juce::MidiDeviceInfo& device) { return device.name == current; });
}

void AppEditor::launchpadChosen()
{
    auto* midi = services.devices;

    if (midi == nullptr)
        return;

    const auto id = launchpadCombo.getSelectedId();

    if (id == noneItemId)
    {
        midi->setLaunchpadOutput ({});
        return;
    }

    // The list may have changed since the combo was filled: only an index still in range counts.
    const auto devices = midi->getOutputDevices();
    const auto index = id - firstDeviceItemId;

    if (juce::isPositiveAndBelow (index, devices.size()))
        midi->setLaunchpadOutput (devices[index].identifier);
}

void AppEditor::portChosen()
{
    auto* settings = services.settings;

    if (settings == nullptr)
        return;

    const auto id = portCombo.getSelectedId();

    if (id == noneItemId)
    {
        settings->setValue (LaunchpadEngine::mcuPortNameKey, juce::String());
    }
    else if (auto* midi = services.devices)
    {
        const auto devices = midi->getInputDevices();
        const auto index = id - firstDeviceItemId;

        if (juce::isPositiveAndBelow (index, devices.size()))
            settings->setValue (LaunchpadEngine::mcuPortNameKey, devices[index].name);
    }

    settings->saveIfNeeded();
}

void AppEditor::updateTabs()
{
    const auto mode = currentMode();
    audioTab.setSelected (mode == MeterMode::audio);
    mcuTab.setSelected (mode == MeterMode::daw);
}

void AppEditor::timerCallback()
{
    const auto mode = currentMode();
    const auto style = (int) styleValue.load();

    if (mode != shownMode || style != shownStyle)
    {
        shownMode = mode;
        shownStyle = style;

        const auto audioMode = mode == MeterMode::audio;

        for (auto* control : std::initializer_list<juce::Component*>{
                 &styleCombo, &styleLabel, &boostKnob, &boostLabel, &audioSettingsButton, &monoButton })
            control->setVisible (audioMode);

        portCombo.setVisible (! audioMode);
        portLabel.setVisible (! audioMode);

        // The visible captions turn green; hidden ones keep whatever they had.
        const auto captionFont = lookAndFeel.getTextFont (12.0f, 600).withExtraKerningFactor (0.1f);
        auto styleCaption = [&captionFont] (juce::Label& label)
        {
            label.setFont (captionFont);
            label.setColour (juce::Label::textColourId, Palette::accent);
        };

        styleCaption (launchpadLabel);

        if (audioMode)
        {
            styleCaption (styleLabel);
            styleCaption (boostLabel);
        }
        else
        {
            styleCaption (portLabel);
        }

        resized();
    }

    updateTabs();
    refreshLaunchpadList();

    if (mode == MeterMode::daw)
        refreshPortList();

    repaint();
}

//==============================================================================
void AppEditor::paint (juce::Graphics& g)
{
    g.fillAll (Palette::paper);
    paintTitle (g);

    g.setColour (Palette::rule);
    g.fillRect (leftColumnWidth, tabBarHeight + 1, 1, getHeight() - (tabBarHeight + 1));

    moreHelpArea = {};

    if (! warningArea.isEmpty())
        paintWarnings (g);

    paintPicture (g);
}

void AppEditor::paintTitle (juce::Graphics& g)
{
    const auto font = lookAndFeel.getMonoFont (24.0f, 400).withExtraKerningFactor (0.02f);
    const juce::String backslash ("\\"), name (ProductInfo::name);
    const auto a = textWidth (font, backslash);
    const auto b = textWidth (font, name);
    const auto x0 = ((float) leftColumnWidth - (a + 2.0f + b)) * 0.5f;

    g.setFont (font);
    g.setColour (Palette::accent);
    g.drawText (backslash, juce::Rectangle<float> (x0, 0.0f, a + 1.0f, (float) tabBarHeight),
                juce::Justification::centredLeft, false);
    g.setColour (Palette::ink);
    g.drawText (name, juce::Rectangle<float> (x0 + a + 2.0f, 0.0f, b + 4.0f, (float) tabBarHeight),
                juce::Justification::centredLeft, false);
}

void AppEditor::paintWarnings (juce::Graphics& g)
{
    const auto area = warningArea.toFloat();
    const auto normalFont = lookAndFeel.getTextFont (18.0f, 400);
    const auto strongFont = lookAndFeel.getTextFont (18.0f, 600);
    const auto headingFont = lookAndFeel.getTextFont (22.0f, 600);
    const auto linkHeight = normalFont.getHeight() + 3.0f;

    auto requirement = wrappedText (juce::Justification::centred, 3.0f);
    appendHighlighted (requirement, "MCU METER mode requires a VIRTUAL MIDI PORT.", normalFont, strongFont,
                       Palette::ink, Palette::accent);

    auto heading = wrappedText (juce::Justification::centred, 0.0f);
    heading.append ("WARNINGS", headingFont, Palette::ink);

    auto claim = wrappedText (juce::Justification::centred, 3.0f);
    appendHighlighted (claim,
                       "Your DAW might claim the LAUNCHPAD for itself. Set the Control Surface to "
                           + inQuotes ("None") + " to stop it.",
                       normalFont, strongFont, Palette::ink, Palette::accent);

    const auto h1 = layoutHeight (requirement, area.getWidth());
    const auto h2 = layoutHeight (heading, area.getWidth());
    const auto h3 = layoutHeight (claim, area.getWidth());

    const auto gap =
        juce::jmax (12.0f, (area.getHeight() - 16.0f - (h2 + 2.0f + h3 + h1 + linkHeight)) * 0.5f);

    const auto y2 = area.getY() + 16.0f;
    heading.draw (g, { area.getX(), y2, area.getWidth(), h2 });

    const auto y3 = y2 + h2 + 2.0f;
    claim.draw (g, { area.getX(), y3, area.getWidth(), h3 });

    const auto y1 = y3 + h3 + gap;
    requirement.draw (g, { area.getX(), y1, area.getWidth(), h1 });

    const juce::String linkText ("MORE HELP");
    const auto linkY = y1 + h1 + gap;
    const auto linkWidth = textWidth (normalFont, linkText);
    const auto linkX = (area.getWidth() - linkWidth) * 0.5f + area.getX();

    moreHelpArea = { linkX, linkY, linkWidth, linkHeight };
    g.setColour (Palette::link);
    drawUnderlined (g, normalFont, linkText, moreHelpArea, 1.5f);
}

void AppEditor::paintPicture (juce::Graphics& g)
{
    const juce::Rectangle<int> outer (leftColumnWidth + pictureInset, tabBarHeight + 1 + pictureInset,
                                      juce::jmax (0, getWidth() - leftColumnWidth - 2 * pictureInset),
                                      juce::jmax (0, getHeight() - (tabBarHeight + 1) - 2 * pictureInset));

    if (outer.getWidth() < selectorMarginX)
        return;

    const juce::Rectangle<int> inner (outer.getX() + selectorMarginX, outer.getY() + selectorMarginY,
                                      juce::jmax (0, outer.getWidth() - 2 * selectorMarginX),
                                      juce::jmax (0, outer.getHeight() - 2 * selectorMarginY));

    if (inner.getWidth() < 8 || inner.getHeight() < 8)
        return;

    const auto cell = juce::jmin (inner.getHeight() / 8, inner.getWidth() / 8);
    const OrientationSelector selector (outer, inner, cell);
    orientationAreas = selector.getGroupAreas();
    selector.paint (g, (int) orientationValue.load());
    PadPicture (inner, cell).paint (g, pictureFrame());
}

LedFrame AppEditor::pictureFrame() const
{
    // The picture always reads bottom to top; the orientation only steers the device.
    LedFrame frame;

    if (currentMode() == MeterMode::daw)
    {
        if (services.dawPicture)
            frame = services.dawPicture();
        else
            frame.fill (LedColour::off);
    }
    else
    {
        MeterLayout::render (frame, (int) styleValue.load(), processor.getMeter(), processor.getTrail(), 0, 2,
                             false);
    }

    return frame;
}

void AppEditor::paintOverChildren (juce::Graphics& g)
{
    const auto width = getWidth();
    g.setColour (Palette::rule);
    g.fillRect (leftColumnWidth + (width - leftColumnWidth) / 2, 0, 1, tabBarHeight);

    if (audioTab.isSelected())
        g.fillRect (leftColumnWidth, 0, 1, tabBarHeight);

    // The rule under the tabs stays open under the chosen one.
    const auto chosen = (audioTab.isSelected() ? audioTab : mcuTab).getBounds();
    g.fillRect (0, tabBarHeight, chosen.getX(), 1);
    g.fillRect (chosen.getRight(), tabBarHeight, width - chosen.getRight(), 1);
}

//==============================================================================
void AppEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto position = e.getPosition().toFloat();
    auto overLink = moreHelpArea.contains (position);

    for (const auto& area : orientationAreas)
        overLink = overLink || area.contains (position);

    setMouseCursor (overLink ? juce::MouseCursor (juce::MouseCursor::PointingHandCursor)
                             : juce::MouseCursor());
}

void AppEditor::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor());
}

void AppEditor::mouseUp (const juce::MouseEvent& e)
{
    const auto position = e.getPosition().toFloat();

    if (moreHelpArea.contains (position))
    {
        openSetupGuide();
        return;
    }

    for (size_t i = 0; i < orientationAreas.size(); ++i)
    {
        if (orientationAreas[i].contains (position))
        {
            processor.parameters.getParameterAsValue (ParamIds::orientation) =
                OrientationSelector::orientationOfGroup (i);
            repaint();
            return;
        }
    }
}

void AppEditor::openSetupGuide()
{
    launchDialog ("Setup Guide", std::make_unique<HelpPanel> (lookAndFeel));
}

} // namespace glim
