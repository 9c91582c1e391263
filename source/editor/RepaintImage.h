#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace glim
{

/**
    A component's own image, painted only where it was invalidated and copied to the window.

    Everything is painted at the same place in this image whatever area is repainted, so a
    partly repainted window shows the same pixels as a full repaint (painted straight into the
    window, a shape would be moved by the repainted area's corner and its edges could round
    differently). Unlike JUCE's own cache, the list of invalid areas keeps its room, so that
    asking for repaints allocates nothing.

    Message thread only.
*/
class RepaintImage : public juce::CachedComponentImage
{
public:
    explicit RepaintImage (juce::Component& owner);

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> invalidArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RepaintImage)
};

} // namespace glim
