#include "editor/DawWarnings.h"

#include "editor/Dialogs.h"
#include "editor/EditorText.h"
#include "editor/HelpPanel.h"
#include "editor/KeywordHighlighter.h"
#include "editor/Palette.h"

namespace glim
{

namespace
{
const char* const linkText = "MORE HELP";
constexpr float topGap = 16.0f;
constexpr float headingGap = 2.0f;
constexpr float minimumGap = 12.0f;
} // namespace

DawWarnings::DawWarnings (LookAndFeel_Fernhollow& lf)
    : lookAndFeel (lf)
{
    setOpaque (true);
    setMouseClickGrabsKeyboardFocus (false);
}

juce::Rectangle<float> DawWarnings::getLinkArea() const
{
    return linkArea;
}

void DawWarnings::resized()
{
    cache = {};
    layOut();
    repaint();
}

void DawWarnings::layOut()
{
    linkArea = {};

    if (getLocalBounds().isEmpty())
        return;

    const auto area = getLocalBounds().toFloat();
    const auto normalFont = lookAndFeel.getTextFont (18.0f, 400);
    const auto strongFont = lookAndFeel.getTextFont (18.0f, 600);
    const auto headingFont = lookAndFeel.getTextFont (22.0f, 600);
    const auto linkHeight = normalFont.getHeight() + 3.0f;
    linkFont = normalFont;

    requirement = wrappedText (juce::Justification::centred, 3.0f);
    appendHighlighted (requirement, "MCU METER mode requires a VIRTUAL MIDI PORT.", normalFont, strongFont,
                       Palette::ink, Palette::accent);

    heading = wrappedText (juce::Justification::centred, 0.0f);
    heading.append ("WARNINGS", headingFont, Palette::ink);

    claim = wrappedText (juce::Justification::centred, 3.0f);
    appendHighlighted (claim,
                       "Your DAW might claim the LAUNCHPAD for itself. Set the Control Surface to "
                           + inQuotes ("None") + " to stop it.",
                       normalFont, strongFont, Palette::ink, Palette::accent);

    const auto h1 = layoutHeight (requirement, area.getWidth());
    const auto h2 = layoutHeight (heading, area.getWidth());
    const auto h3 = layoutHeight (claim, area.getWidth());

    const auto gap = juce::jmax (
        minimumGap, (area.getHeight() - topGap - (h2 + headingGap + h3 + h1 + linkHeight)) * 0.5f);

    const auto y2 = area.getY() + topGap;
    headingBox = { area.getX(), y2, area.getWidth(), h2 };

    const auto y3 = y2 + h2 + headingGap;
    claimBox = { area.getX(), y3, area.getWidth(), h3 };

    const auto y1 = y3 + h3 + gap;
    requirementBox = { area.getX(), y1, area.getWidth(), h1 };

    const auto linkY = y1 + h1 + gap;
    const auto linkWidth = textWidth (normalFont, linkText);
    const auto linkX = (area.getWidth() - linkWidth) * 0.5f + area.getX();
    linkArea = { linkX, linkY, linkWidth, linkHeight };
}

void DawWarnings::paint (juce::Graphics& g)
{
    if (getLocalBounds().isEmpty())
        return;

    // Drawn on the paper at the same whole-pixel offset, the cached text has the same pixels.
    if (! cache.isValid())
    {
        cache = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), false);
        juce::Graphics cacheGraphics (cache);
        cacheGraphics.fillAll (Palette::paper);
        paintText (cacheGraphics);
    }

    g.drawImageAt (cache, 0, 0);
}

void DawWarnings::paintText (juce::Graphics& g) const
{
    heading.draw (g, headingBox);
    claim.draw (g, claimBox);
    requirement.draw (g, requirementBox);
    g.setColour (Palette::link);
    drawUnderlined (g, linkFont, linkText, linkArea, 1.5f);
}

void DawWarnings::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (linkArea.contains (e.getPosition().toFloat())
                        ? juce::MouseCursor (juce::MouseCursor::PointingHandCursor)
                        : juce::MouseCursor());
}

void DawWarnings::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor());
}

void DawWarnings::mouseUp (const juce::MouseEvent& e)
{
    if (linkArea.contains (e.getPosition().toFloat()))
        launchDialog ("Setup Guide", std::make_unique<HelpPanel> (lookAndFeel));
}

} // namespace glim
