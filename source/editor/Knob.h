#pragma once

#include "editor/LookAndFeel_Fernhollow.h"

namespace glim
{

/** A rotary knob that paints itself: body, track and value arcs, pointer, an optional caption
    above and the value with its unit below. */
class Knob : public juce::Slider
{
public:
    Knob (LookAndFeel_Fernhollow& lookAndFeel, float size, const juce::String& label,
          const juce::String& suffix);

    int getPreferredWidth() const;
    int getPreferredHeight() const;

    void paint (juce::Graphics&) override;

private:
    float getLabelHeight() const;

    LookAndFeel_Fernhollow& lookAndFeel;
    float size;
    juce::String label;
    juce::String suffix;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace glim
