#pragma once

#include "editor/LookAndFeel_Fernhollow.h"

namespace glim
{

/** One of the editor's mode tabs: an upper-case caption with an accent bar on top when selected.
    It acts on the press; selection is set from outside. */
class ModeTab : public juce::Component
{
public:
    ModeTab (LookAndFeel_Fernhollow& lookAndFeel, const juce::String& label, juce::Colour accent);

    /** Called on mouse down. */
    std::function<void()> onClick;

    void setSelected (bool shouldBeSelected);
    bool isSelected() const { return selected; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    LookAndFeel_Fernhollow& lookAndFeel;
    juce::String label;
    juce::Colour accent;
    bool selected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeTab)
};

} // namespace glim
