#pragma once

// Shared by the tests that look at drawn pixels: the palette, rendering a component into an image,
// comparing colours and images, and an X error handler for tests that open windows.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

namespace glim::testing_support
{

// Written out again rather than taken from the application, so that a wrong value there fails here.
inline const juce::Colour paper{ 0xfff5f3ee };
inline const juce::Colour ink{ 0xff1a1a18 };
inline const juce::Colour slate{ 0xff8a8a82 };
inline const juce::Colour rule{ 0xffd4d2c8 };
inline const juce::Colour shade{ 0xffe8e6de };
inline const juce::Colour accent{ 0xff1a6e4a };
inline const juce::Colour linkBlue{ 0xff4488ee };

/** The component and its children drawn into a transparent image of its size, as on screen. */
inline juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

/** True when every channel, alpha included, differs by at most the tolerance. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    const auto close = [tolerance] (int x, int y) { return std::abs (x - y) <= tolerance; };
    return close (a.getAlpha(), b.getAlpha()) && close (a.getRed(), b.getRed())
           && close (a.getGreen(), b.getGreen()) && close (a.getBlue(), b.getBlue());
}

inline void expectColour (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 0)
{
    const auto actual = image.getPixelAt (x, y);
    EXPECT_TRUE (near (actual, expected, tolerance))
        << "at (" << x << ", " << y << "): " << actual.toDisplayString (true) << " instead of "
        << expected.toDisplayString (true);
}

/** The colour of the most opaque pixel in the area (the first of equals, row by row): on a
    transparent image that is the drawing colour itself. */
inline juce::Colour strongestPixel (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Colour best = juce::Colours::transparentBlack;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);

    return best;
}

inline juce::Colour strongestPixel (const juce::Image& image)
{
    return strongestPixel (image, image.getBounds());
}

/** The bounds of the pixels in the area that differ from the given colour (empty when none). */
inline juce::Rectangle<int> inkedBounds (const juce::Image& image, juce::Rectangle<int> area,
                                         juce::Colour background)
{
    juce::Rectangle<int> bounds;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != background)
                bounds =
                    bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

    return bounds;
}

/** How many pixels of the first image differ from those at the same places in the second. */
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return differing;
}

inline bool sameImages (const juce::Image& a, const juce::Image& b)
{
    return a.getBounds() == b.getBounds() && differingPixels (a, b) == 0;
}

/** Xlib's default error handler exits the process, and JUCE installs its own only in a real
    application; a display without a window manager lacks atoms that JUCE's windows refer to. */
inline void tolerateXErrors()
{
    static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY);
        auto* setHandler = xlib != nullptr ? dlsym (xlib, "XSetErrorHandler") : nullptr;

        if (setHandler == nullptr)
            return false;

        reinterpret_cast<Handler (*) (Handler)> (setHandler) ([] (void*, void*) { return 0; });
        return true;
    }();

    juce::ignoreUnused (installed);
}

} // namespace glim::testing_support
