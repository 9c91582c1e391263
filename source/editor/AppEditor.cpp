#include "editor/AppEditor.h"

#include "editor/EditorLayout.h"
#include "editor/EditorText.h"
#include "editor/Palette.h"
#include "editor/RepaintImage.h"
#include "core/LedColour.h"
#include "core/MeterLayout.h"
#include "core/ProductInfo.h"
#include "processor/AppProcessor.h"

namespace glim
{

namespace
{
using namespace EditorLayout;

// The DAW tab's label keeps "MCU meter", the name users have always seen on it.
constexpr const char* dawTabLabel = "MCU meter";

void paintTitle (juce::Graphics& g, const LookAndFeel_Fernhollow& lookAndFeel)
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
} // namespace

AppEditor::AppEditor (AppProcessor& p, EditorServices servicesToUse)
    : juce::AudioProcessorEditor (p)
    , appProcessor (p)
    , services (std::move (servicesToUse))
    , modeValue (*p.parameters.getRawParameterValue (ParamIds::mode))
    , styleValue (*p.parameters.getRawParameterValue (ParamIds::meterStyle))
    , orientationValue (*p.parameters.getRawParameterValue (ParamIds::orientation))
    , audioTab (lookAndFeel, "Audio meter", Palette::accent)
    , dawTab (lookAndFeel, dawTabLabel, Palette::ink)
    , deviceChoosers (services.devices, services.settings)
    , meterControls (lookAndFeel, p.parameters)
    , dawWarnings (lookAndFeel)
{
    setLookAndFeel (&lookAndFeel);
    setInterceptsMouseClicks (true, true);
    setOpaque (true);

    // Painted into an image of its own where it changed, then copied to the window: a partial
    // repaint then gives the same pixels as a full one.
    setCachedComponentImage (new RepaintImage (*this));

    // Clicks on the tabs and the painted areas would otherwise pass the keyboard focus on to a
    // control that the user did not click.
    setMouseClickGrabsKeyboardFocus (false);
    audioTab.setMouseClickGrabsKeyboardFocus (false);
    dawTab.setMouseClickGrabsKeyboardFocus (false);

    // Back to front: the picture and the warnings lie under the controls.
    addAndMakeVisible (padView);
    addAndMakeVisible (dawWarnings);
    addAndMakeVisible (deviceChoosers);
    addAndMakeVisible (audioTab);
    addAndMakeVisible (dawTab);
    addAndMakeVisible (meterControls);

    audioTab.onClick = [this]
    { appProcessor.parameters.getParameterAsValue (ParamIds::mode) = MeterMode::audio; };
    dawTab.onClick = [this]
    { appProcessor.parameters.getParameterAsValue (ParamIds::mode) = MeterMode::daw; };

    meterControls.onOpenAudioSettings = [this]
    {
        if (services.openAudioSettings)
            services.openAudioSettings();
    };

    padView.onOrientationChosen = [this] (int orientation)
    {
        appProcessor.parameters.getParameterAsValue (ParamIds::orientation) = orientation;
        padView.show (pictureFrame (currentMode(), (int) styleValue.load()), orientation);
    };

    setSize (EditorLayout::width, EditorLayout::height);

    // Both modes' controls stay visible until the first tick applies the mode.
    updateTabs (currentMode());
    padView.show (pictureFrame (currentMode(), (int) styleValue.load()), (int) orientationValue.load());

    deviceChoosers.onListsChanged = [this] { wakeSignalled(); };
    appProcessor.getWakeSignal().addListener (this);
    startTimer (tickMs);
}

AppEditor::~AppEditor()
{
    appProcessor.getWakeSignal().removeListener (this);
    stopTimer();
    setLookAndFeel (nullptr);
    // The next audio block darkens the Launchpad.
    appProcessor.requestReset();
}

int AppEditor::currentMode() const
{
    return (int) modeValue.load();
}

//==============================================================================
void AppEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    const auto x0 = juce::jmin (width, leftColumnWidth);
    const auto tabsWidth = width - x0;
    const auto tabHeight = juce::jmin (height, tabBarHeight);
    audioTab.setBounds (x0, 0, tabsWidth / 2, tabHeight);
    dawTab.setBounds (x0 + tabsWidth / 2, 0, tabsWidth - tabsWidth / 2, tabHeight);

    // The left column below the tab rule, inset on every side.
    juce::Rectangle<int> column (columnMargin, tabBarHeight + 1 + columnMargin,
                                 leftColumnWidth - 2 * columnMargin,
                                 juce::jmax (0, height - (tabBarHeight + 1) - 2 * columnMargin));
    const auto dawMode = currentMode() != MeterMode::audio;
    deviceChoosers.place (column, dawMode);

    if (dawMode)
    {
        column.removeFromTop (dawRowGap);
        dawWarnings.setBounds (column);
    }
    else
    {
        meterControls.setBounds (column);
    }

    dawWarnings.setVisible (dawMode);

    padView.setBounds (leftColumnWidth + pictureInset, tabBarHeight + 1 + pictureInset,
                       juce::jmax (0, width - leftColumnWidth - 2 * pictureInset),
                       juce::jmax (0, height - (tabBarHeight + 1) - 2 * pictureInset));
}

//==============================================================================
void AppEditor::updateTabs (int mode)
{
    if (audioTab.isSelected() == (mode == MeterMode::audio)
        && dawTab.isSelected() == (mode == MeterMode::daw))
        return;

    audioTab.setSelected (mode == MeterMode::audio);
    dawTab.setSelected (mode == MeterMode::daw);

    // The rules drawn over the tabs follow the chosen one.
    repaint (0, 0, getWidth(), tabBarHeight + 1);
}

void AppEditor::applyMode (int mode)
{
    const auto audioMode = mode == MeterMode::audio;
    meterControls.setControlsVisible (audioMode);
    deviceChoosers.setPortRowVisible (! audioMode);

    // The visible captions turn green; hidden ones keep whatever they had.
    const auto captionFont = lookAndFeel.getTextFont (12.0f, 600).withExtraKerningFactor (0.1f);
    deviceChoosers.launchpadLabel.setFont (captionFont);
    deviceChoosers.launchpadLabel.setColour (juce::Label::textColourId, Palette::accent);

    if (audioMode)
    {
        meterControls.styleCaptions (captionFont, Palette::accent);
    }
    else
    {
        deviceChoosers.portLabel.setFont (captionFont);
        deviceChoosers.portLabel.setColour (juce::Label::textColourId, Palette::accent);
    }

    resized();
}

void AppEditor::timerCallback()
{
    if (refresh() || currentMode() != MeterMode::audio)
    {
        stillTicks = 0;
        return;
    }

    if (++stillTicks >= stillTicksBeforeResting)
        rest();
}

bool AppEditor::refresh()
{
    const auto mode = currentMode();
    const auto style = (int) styleValue.load();
    auto changed = false;

    if (mode != shownMode || style != shownStyle)
    {
        shownMode = mode;
        shownStyle = style;
        applyMode (mode);
        changed = true;
    }

    updateTabs (mode);
    changed = deviceChoosers.refreshChangedLists() || changed;
    return padView.show (pictureFrame (mode, style), (int) orientationValue.load()) || changed;
}

void AppEditor::rest()
{
    appProcessor.getWakeSignal().arm();

    // The meter may have moved just before the signal was armed.
    if (refresh())
    {
        stillTicks = 0;
        return;
    }

    stopTimer();
}

void AppEditor::wakeSignalled()
{
    if (isTimerRunning())
        return;

    stillTicks = 0;
    startTimer (tickMs);
    timerCallback();
}

//==============================================================================
void AppEditor::paint (juce::Graphics& g)
{
    g.fillAll (Palette::paper);

    const juce::Rectangle<int> titleArea (0, 0, leftColumnWidth, tabBarHeight);

    if (g.clipRegionIntersects (titleArea))
    {
        // Drawn once on the paper; at the same whole-pixel place the copy has the same pixels.
        if (! titleCache.isValid())
        {
            titleCache = juce::Image (juce::Image::ARGB, titleArea.getWidth(), titleArea.getHeight(), false);
            juce::Graphics titleGraphics (titleCache);
            titleGraphics.fillAll (Palette::paper);
            paintTitle (titleGraphics, lookAndFeel);
        }

        g.drawImageAt (titleCache, titleArea.getX(), titleArea.getY());
    }

    g.setColour (Palette::rule);
    g.fillRect (leftColumnWidth, tabBarHeight + 1, 1, getHeight() - (tabBarHeight + 1));
}

LedFrame AppEditor::pictureFrame (int mode, int style) const
{
    // The picture always reads bottom to top; the orientation only steers the device.
    LedFrame frame;

    if (mode == MeterMode::daw)
    {
        if (services.dawPicture)
            frame = services.dawPicture();
        else
            frame.fill (LedColour::off);
    }
    else
    {
        MeterLayout::render (frame, style, appProcessor.getMeter(), appProcessor.getTrail(), 0, 2, false);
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
    const auto chosen = (audioTab.isSelected() ? audioTab : dawTab).getBounds();
    g.fillRect (0, tabBarHeight, chosen.getX(), 1);
    g.fillRect (chosen.getRight(), tabBarHeight, width - chosen.getRight(), 1);
}

} // namespace glim
