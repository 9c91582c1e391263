#pragma once

#include "editor/LookAndFeel_Fernhollow.h"

namespace glim
{

/** The mono-sum toggle: a "MONO" caption over a round indicator, filled when on. */
class MonoButton : public juce::TextButton
{
public:
    explicit MonoButton (LookAndFeel_Fernhollow& lookAndFeel);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

private:
    LookAndFeel_Fernhollow& lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonoButton)
};

} // namespace glim
