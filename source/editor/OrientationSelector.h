#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace glim
{

/**
    The four rows of arrows around the pad picture that choose the device's orientation: one above,
    right of, below and left of the pads, each showing the pads' top row of arrows turned with it.
    The chosen group is drawn as paper arrows on green circles, the others as grey arrows.
*/
class OrientationSelector
{
public:
    static constexpr size_t numGroups = 4;

    /** `outer` is the whole picture, `inner` the pads' part of it and `cell` the pad pitch in pixels. */
    OrientationSelector (juce::Rectangle<int> outer, juce::Rectangle<int> inner, int cell);

    /** Where each group takes clicks: top, right, bottom and left of the picture. */
    const std::array<juce::Rectangle<float>, numGroups>& getGroupAreas() const { return groupAreas; }

    /** The orientation parameter's value that a group chooses. */
    static int orientationOfGroup (size_t group);

    void paint (juce::Graphics&, int chosenOrientation) const;

private:
    float pitch;
    std::array<juce::Point<float>, numGroups> centres;
    std::array<juce::Rectangle<float>, numGroups> groupAreas;
};

} // namespace glim
