#include "editor/RepaintImage.h"

namespace glim
{

namespace
{
// Beyond this many areas they are merged into their bounds: the list never outgrows its room.
constexpr int maximumAreas = 16;
} // namespace

RepaintImage::RepaintImage (juce::Component& ownerToUse)
    : owner (ownerToUse)
{
    invalidArea.ensureStorageAllocated (maximumAreas + 1);
}

void RepaintImage::paint (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = owner.getLocalBounds();
    const auto imageBounds = bounds * scale;

    if (image.isNull() || image.getBounds() != imageBounds)
    {
        image = juce::Image (owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB,
                             juce::jmax (1, imageBounds.getWidth()), juce::jmax (1, imageBounds.getHeight()),
                             ! owner.isOpaque());
        invalidateAll();
    }

    if (! invalidArea.isEmpty())
    {
        // The areas may overlap: merged, each pixel is painted once.
        juce::RectangleList<int> region;

        for (const auto& area : invalidArea)
            region.add (area);

        juce::Graphics imageGraphics (image);
        auto& context = imageGraphics.getInternalContext();
        context.addTransform (juce::AffineTransform::scale (scale));
        context.clipToRectangleList (region);

        if (! owner.isOpaque())
        {
            context.setFill (juce::Colours::transparentBlack);
            context.fillRect (bounds, true);
            context.setFill (juce::Colours::black);
        }

        owner.paintEntireComponent (imageGraphics, true);
        invalidArea.clear();
    }

    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    g.drawImageTransformed (
        image,
        juce::AffineTransform::scale ((float) bounds.getWidth() / (float) image.getWidth(),
                                      (float) bounds.getHeight() / (float) image.getHeight()),
        false);
}

bool RepaintImage::invalidateAll()
{
    invalidArea.clear();
    invalidArea.addWithoutMerging (owner.getLocalBounds());
    return true;
}

bool RepaintImage::invalidate (const juce::Rectangle<int>& area)
{
    if (invalidArea.getNumRectangles() >= maximumAreas)
    {
        const auto merged = invalidArea.getBounds();
        invalidArea.clear();
        invalidArea.addWithoutMerging (merged);
    }

    invalidArea.addWithoutMerging (area.getIntersection (owner.getLocalBounds()));
    return true;
}

void RepaintImage::releaseResources()
{
    image = {};
}

} // namespace glim
