#include "editor/MonoButton.h"

#include "editor/Palette.h"

namespace glim
{

MonoButton::MonoButton (LookAndFeel_Fernhollow& lf)
    : juce::TextButton (juce::String())
    , lookAndFeel (lf)
{
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void MonoButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                              bool /*shouldDrawButtonAsDown*/)
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (Palette::highlight);
        g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (w), static_cast<float> (h), 2.0f);
    }

    const auto ty = (h - 24) / 2;

    g.setFont (lookAndFeel.getTextFont (12.0f, 600).withExtraKerningFactor (0.1f));
    g.setColour (Palette::accent);
    g.drawText ("MONO", juce::Rectangle<int> (0, ty, w, 14), juce::Justification::centred, true);

    const juce::Rectangle<float> indicator (static_cast<float> (w / 2 - 4), static_cast<float> (ty + 16),
                                            8.0f, 8.0f);

    if (getToggleState())
    {
        g.setColour (Palette::accent);
        g.fillEllipse (indicator);
    }
    else
    {
        g.setColour (Palette::mutedInk);
        g.drawEllipse (indicator, 1.2f);
    }
}

} // namespace glim
