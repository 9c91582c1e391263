#include "editor/Knob.h"

#include "editor/EditorText.h"
#include "editor/Palette.h"

namespace glim
{

namespace
{
constexpr float startAngle = juce::MathConstants<float>::pi * 7.0f / 6.0f;
constexpr float endAngle = juce::MathConstants<float>::pi * 8.0f / 3.0f;
constexpr float sweep = juce::MathConstants<float>::pi * 1.5f;

// Only the knob's body is drawn in this shade.
const juce::Colour bodyColour{ 0xffede9e2 };
} // namespace

Knob::Knob (LookAndFeel_Fernhollow& lf, float knobSize, const juce::String& labelText,
            const juce::String& suffixText)
    : lookAndFeel (lf)
    , size (knobSize)
    , label (labelText)
    , suffix (suffixText)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setWantsKeyboardFocus (true);
    setRotaryParameters (startAngle, endAngle, true);
    setMouseDragSensitivity (size >= 60.0f ? 320 : 200);
}

float Knob::getLabelHeight() const
{
    return label.isEmpty() ? 0.0f : 18.0f;
}

int Knob::getPreferredWidth() const
{
    return static_cast<int> (size + 8.0f);
}

int Knob::getPreferredHeight() const
{
    // Caption, knob, a 4 px gap and the 22 px value line.
    return static_cast<int> (getLabelHeight() + size + 4.0f + 22.0f);
}

void Knob::paint (juce::Graphics& g)
{
    const auto labelH = getLabelHeight();
    const auto width = static_cast<float> (getWidth());
    const auto cx = width * 0.5f;
    const auto cy = labelH + size * 0.5f;
    const auto bodyRadius = size * 0.5f - 8.0f;
    const auto arcRadius = size * 0.5f - 5.0f;
    const auto pointerLength = size * 0.5f - 14.0f;

    g.setColour (bodyColour);
    g.fillEllipse (cx - bodyRadius, cy - bodyRadius, bodyRadius * 2.0f, bodyRadius * 2.0f);

    const auto proportion = static_cast<float> (valueToProportionOfLength (getValue()));
    const auto angle = startAngle + proportion * sweep;
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (Palette::rule);
    g.strokePath (track, stroke);

    // At the minimum there is nothing to fill; a zero-length arc would still leave a dot.
    if (angle > startAngle + 0.001f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, angle, true);
        g.setColour (Palette::accent);
        g.strokePath (value, stroke);
    }

    g.setColour (Palette::ink);
    g.drawLine (cx, cy, cx + std::sin (angle) * pointerLength, cy - std::cos (angle) * pointerLength, 1.5f);
    g.fillEllipse (cx - 2.5f, cy - 2.5f, 5.0f, 5.0f);

    if (label.isNotEmpty())
    {
        g.setFont (lookAndFeel.getTextFont (11.0f, 400).withExtraKerningFactor (0.1f));
        g.setColour (Palette::mutedInk);
        g.drawText (label.toUpperCase(), juce::Rectangle<int> (0, 0, static_cast<int> (width), 14),
                    juce::Justification::centred, true);
    }

    const auto figureSize = size >= 60.0f ? 18.0f : 13.0f;

    auto text = wrappedText (juce::Justification::centred, 0.0f);
    text.append (juce::String (getValue(), getNumDecimalPlacesToDisplay()),
                 lookAndFeel.getMonoFont (figureSize, 300), Palette::ink);

    if (suffix.isNotEmpty())
    {
        text.append ("  ");
        text.append (suffix, lookAndFeel.getTextFont (figureSize * 0.6f, 400), Palette::mutedInk);
    }

    text.draw (g, { 0.0f, size + labelH + 4.0f, width, 22.0f });
}

} // namespace glim
