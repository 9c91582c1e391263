#include "editor/PadView.h"

#include "core/LedColour.h"
#include "editor/Palette.h"

namespace glim
{

namespace
{
// Room between the view's edge and the pads for the orientation groups, in pixels.
constexpr int selectorMarginX = 60;
constexpr int selectorMarginY = 40;
constexpr int smallestPictureSide = 8;
} // namespace

PadView::PadView()
{
    setOpaque (true);
    setMouseClickGrabsKeyboardFocus (false);
    shownFrame.fill (LedColour::off);
}

void PadView::resized()
{
    selector.reset();
    picture.reset();

    const auto outer = getLocalBounds();

    if (outer.getWidth() >= selectorMarginX)
    {
        const juce::Rectangle<int> inner (outer.getX() + selectorMarginX, outer.getY() + selectorMarginY,
                                          juce::jmax (0, outer.getWidth() - 2 * selectorMarginX),
                                          juce::jmax (0, outer.getHeight() - 2 * selectorMarginY));

        if (inner.getWidth() >= smallestPictureSide && inner.getHeight() >= smallestPictureSide)
        {
            const auto cell = juce::jmin (inner.getHeight() / 8, inner.getWidth() / 8);
            selector.emplace (outer, inner, cell);
            picture.emplace (inner, cell);
        }
    }

    repaint();
}

bool PadView::show (const LedFrame& frame, int orientation)
{
    if (orientation != shownOrientation)
    {
        shownOrientation = orientation;
        shownFrame = frame;
        repaint();
        return true;
    }

    return repaintChangedPads (frame);
}

bool PadView::repaintChangedPads (const LedFrame& frame)
{
    // One area around every changed pad: a single repaint request per tick.
    juce::Rectangle<int> changed;
    auto anyChanged = false;

    for (int row = 0; row < 8; ++row)
    {
        for (int column = 0; column < 8; ++column)
        {
            const auto index = (size_t) (row * 8 + column);

            // Codes that differ only in bits the picture does not show keep their pixels.
            if (PadPicture::padColour (frame[index]) == PadPicture::padColour (shownFrame[index]))
                continue;

            shownFrame[index] = frame[index];
            anyChanged = true;

            if (picture.has_value())
                changed = changed.isEmpty() ? picture->padArea (row, column)
                                            : changed.getUnion (picture->padArea (row, column));
        }
    }

    // Whole columns of pads: the areas asked for then differ only across, so the window's list
    // of areas to paint stays short (and never grows) whichever pads change.
    if (! changed.isEmpty())
        repaint (changed.withTop (picture->padArea (0, 0).getY())
                     .withBottom (picture->padArea (7, 0).getBottom()));

    return anyChanged;
}

std::array<juce::Rectangle<float>, OrientationSelector::numGroups> PadView::getGroupAreas() const
{
    if (! selector.has_value())
        return {};

    return selector->getGroupAreas();
}

void PadView::paint (juce::Graphics& g)
{
    g.fillAll (Palette::paper);

    if (! selector.has_value() || ! picture.has_value())
        return;

    selector->paint (g, shownOrientation);
    picture->paint (g, shownFrame);
}

void PadView::mouseMove (const juce::MouseEvent& e)
{
    const auto position = e.getPosition().toFloat();
    auto overGroup = false;

    for (const auto& area : getGroupAreas())
        overGroup = overGroup || area.contains (position);

    setMouseCursor (overGroup ? juce::MouseCursor (juce::MouseCursor::PointingHandCursor)
                              : juce::MouseCursor());
}

void PadView::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor());
}

void PadView::mouseUp (const juce::MouseEvent& e)
{
    const auto position = e.getPosition().toFloat();
    const auto areas = getGroupAreas();

    for (size_t i = 0; i < areas.size(); ++i)
    {
        if (areas[i].contains (position))
        {
            if (onOrientationChosen)
                onOrientationChosen (OrientationSelector::orientationOfGroup (i));

            return;
        }
    }
}

} // namespace glim
