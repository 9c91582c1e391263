#include "editor/ModeTab.h"

#include "editor/Palette.h"

namespace glim
{

ModeTab::ModeTab (LookAndFeel_Fernhollow& lf, const juce::String& labelText, juce::Colour accentColour)
    : lookAndFeel (lf)
    , label (labelText)
    , accent (accentColour)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setInterceptsMouseClicks (true, false);
}

void ModeTab::setSelected (bool shouldBeSelected)
{
    if (selected == shouldBeSelected)
        return;

    selected = shouldBeSelected;
    repaint();
}

void ModeTab::mouseDown (const juce::MouseEvent&)
{
    // The tab only asks; the editor marks it selected once the mode has changed.
    if (onClick)
        onClick();
}

void ModeTab::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (Palette::paper);

    if (selected)
    {
        g.setColour (accent);
        g.fillRect (juce::Rectangle<int> (0, 0, w, 3));
    }

    g.setFont (lookAndFeel.getTextFont (16.0f, 400).withExtraKerningFactor (0.08f));
    g.setColour (selected ? Palette::ink : Palette::mutedInk);
    g.drawText (label.toUpperCase(), juce::Rectangle<int> (0, 3, w, juce::jmax (0, h - 3)),
                juce::Justification::centred, true);
}

} // namespace glim
