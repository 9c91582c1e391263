#pragma once

#include "editor/LookAndFeel_Fernhollow.h"

namespace glim
{

/**
    The DAW Meter mode's notes in the left column: what the mode needs, a warning about the DAW
    taking the Launchpad, and a "MORE HELP" link that opens the setup guide. The text is laid out
    once per size and drawn from a cached image on the paper, so an exposed area costs a copy.

    Message thread only.
*/
class DawWarnings : public juce::Component
{
public:
    explicit DawWarnings (LookAndFeel_Fernhollow& lookAndFeel);

    /** Where the link takes clicks, in this component's coordinates; empty when nothing is drawn. */
    juce::Rectangle<float> getLinkArea() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void layOut();
    void paintText (juce::Graphics&) const;

    LookAndFeel_Fernhollow& lookAndFeel;
    juce::AttributedString heading, claim, requirement;
    juce::Rectangle<float> headingBox, claimBox, requirementBox, linkArea;
    juce::Font linkFont{ juce::FontOptions() };
    juce::Image cache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DawWarnings)
};

} // namespace glim
