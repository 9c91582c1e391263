#include "editor/MonoButton.h"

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
        g.setColour (juce::Colour (0xffe8e6de));
        g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (w), static_cast<float> (h), 2.0f);
    }

    const auto ty = (h - 24) / 2;
    const juce::Colour green{ 0xff1a6e4a };

    g.setFont (lookAndFeel.getTextFont (12.0f, 600).withExtraKerningFactor (0.1f));
    g.setColour (green);
    g.drawText ("MONO", juce::Rectangle<int> (0, ty, w, 14), juce::Justification::centred, true);

    const juce::Rectangle<float> indicator (static_cast<float> (w / 2 - 4), static_cast<float> (ty + 16),
                                            8.0f, 8.0f);

    if (getToggleState())
    {
        g.setColour (green);
        g.fillEllipse (indicator);
    }
    else
    {
        g.setColour (juce::Colour (0xff8a8a82));
        g.drawEllipse (indicator, 1.2f);
    }
}

} // namespace glim
