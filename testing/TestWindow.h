#pragma once

// A window for tests that paints like JUCE's Linux window does: it records the areas its content
// asks to repaint and, at each flush, paints only those (the bounding box's image clipped
// to the areas, as JUCE's X11 peer does) into a lasting image: what the screen would show. Its
// keyboard focus is always granted, so focus moves as they would in a focused window.

#include "testing/ImageTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <memory>

namespace glim::testing_support
{

class TestWindow : public juce::Component
{
public:
    /** Puts the content at the window's origin, at its size, and shows the window. */
    explicit TestWindow (juce::Component& content)
    {
        // The mouse cursor is set on a native window: a hidden one stands in for this one's.
        tolerateXErrors();
        nativeStandIn.addToDesktop (0);
        addAndMakeVisible (content);
        setBounds (content.getLocalBounds());
        addToDesktop (0);
        setVisible (true);
        screen = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
        peer().pending.add (getLocalBounds());
    }

    ~TestWindow() override
    {
        removeFromDesktop();
        nativeStandIn.removeFromDesktop();
    }

    /** Paints the areas asked for since the last flush into the screen's image and returns it. */
    const juce::Image& flush()
    {
        auto& p = peer();
        lastPainted.clear();

        for (const auto& area : p.pending)
            lastPainted.add (area);

        p.pending.clear();
        lastPainted.clipTo (getLocalBounds());
        const auto total = lastPainted.getBounds();

        if (total.isEmpty())
            return screen;

        juce::Image image (juce::Image::ARGB, total.getWidth(), total.getHeight(), true);
        juce::RectangleList<int> adjusted (lastPainted);
        adjusted.offsetAll (-total.getX(), -total.getY());

        {
            auto context = getLookAndFeel().createGraphicsContext (image, -total.getPosition(), adjusted);
            p.handlePaint (*context);
        }

        // Each area's pixels go to the screen as they are, as a blit does.
        const juce::Image::BitmapData from (image, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (screen, juce::Image::BitmapData::writeOnly);

        for (const auto& area : lastPainted)
            for (int y = area.getY(); y < area.getBottom(); ++y)
                std::memcpy (to.getPixelPointer (area.getX(), y),
                             from.getPixelPointer (area.getX() - total.getX(), y - total.getY()),
                             (size_t) (area.getWidth() * to.pixelStride));

        return screen;
    }

    /** The areas the last flush painted. */
    const juce::RectangleList<int>& getLastPainted() const { return lastPainted; }

    /** Whether anything asked for a repaint since the last flush. */
    bool hasPendingRepaints() { return ! peer().pending.isEmpty(); }

    /** Everything painted afresh, as a full repaint would show it. */
    juce::Image fullRepaint()
    {
        return createComponentSnapshot (getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB);
    }

    /** Sends a mouse click at a position of the window, through the window as the system would. */
    void clickAt (juce::Point<float> position)
    {
        auto& p = peer();
        const auto now = juce::Time::getMillisecondCounter();
        p.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, {}, 0.0f, 0.0f, now);
        p.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                            juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                            0.0f, now + 1);
        p.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, {}, 0.0f, 0.0f,
                            now + 2);
    }

    /** Sends a key press to the window, as the system would. */
    bool pressKey (const juce::KeyPress& key) { return peer().handleKeyPress (key); }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override
    {
        return new Peer (*this, styleFlags, nativeStandIn.getPeer()->getNativeHandle());
    }

private:
    class Peer : public juce::ComponentPeer
    {
    public:
        Peer (juce::Component& c, int flags, void* nativeHandleToUse)
            : juce::ComponentPeer (c, flags)
            , nativeHandle (nativeHandleToUse)
        {
            // Room for many requests: asking for a repaint allocates nothing here.
            pending.ensureStorageAllocated (4096);
        }

        void* getNativeHandle() const override { return nativeHandle; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& newBounds, bool) override
        {
            bounds = newBounds;
            handleMovedOrResized();
        }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        juce::Point<float> localToGlobal (juce::Point<float> p) override
        {
            return p + bounds.getPosition().toFloat();
        }
        juce::Point<float> globalToLocal (juce::Point<float> p) override
        {
            return p - bounds.getPosition().toFloat();
        }
        using juce::ComponentPeer::globalToLocal;
        using juce::ComponentPeer::localToGlobal;
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        bool isShowing() const override { return true; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int> p, bool) const override
        {
            return bounds.withZeroOrigin().contains (p);
        }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void toFront (bool) override {}
        void toBehind (juce::ComponentPeer*) override {}
        bool isFocused() const override { return true; }
        void grabFocus() override {}
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
        void repaint (const juce::Rectangle<int>& area) override
        {
            if (pending.getNumRectangles() < 4096)
                pending.addWithoutMerging (area);
        }
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }

        void* nativeHandle;
        juce::Rectangle<int> bounds;
        juce::RectangleList<int> pending;
    };

    Peer& peer() { return *static_cast<Peer*> (getPeer()); }

    juce::Component nativeStandIn;
    juce::Image screen;
    juce::RectangleList<int> lastPainted;
};

} // namespace glim::testing_support
