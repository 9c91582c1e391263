#pragma once

#include "editor/OrientationSelector.h"
#include "editor/PadPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>

namespace glim
{

/**
    The editor's picture of the device: the pads in the colours of a frame with the orientation
    selector around them, on the paper. It is opaque and repaints only what changed: the columns of
    pads where a colour changed, and everything when the orientation or the size changes.

    Message thread only.
*/
class PadView : public juce::Component
{
public:
    PadView();

    /** Called with the orientation parameter's value of a clicked group. */
    std::function<void (int orientation)> onOrientationChosen;

    /** Shows the frame (row 0 at the top) and marks the chosen orientation. Allocates nothing.
        Returns true when anything is to be repainted. */
    bool show (const LedFrame& frame, int orientation);

    /** The frame the pads show now (row 0 at the top). */
    const LedFrame& getShownFrame() const noexcept { return shownFrame; }

    /** Where each orientation group takes clicks, top, right, bottom and left; empty when not drawn. */
    std::array<juce::Rectangle<float>, OrientationSelector::numGroups> getGroupAreas() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool repaintChangedPads (const LedFrame& frame);

    std::optional<OrientationSelector> selector;
    std::optional<PadPicture> picture;
    LedFrame shownFrame{};
    int shownOrientation = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadView)
};

} // namespace glim
