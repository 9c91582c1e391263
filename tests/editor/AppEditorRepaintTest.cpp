// The editor repaints only what changed, and the window still shows, at every frame, exactly the
// pixels of a full repaint.
#include "EditorTestSupport.h"
#include "testing/TestWindow.h"

#include <cmath>
#include <cstring>

using namespace editor_test;
using namespace glim::testing_support;

namespace
{
/** The first pixel where two images of the same size differ, or nothing. */
std::optional<juce::Point<int>> firstDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
    {
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y),
                         (size_t) (a.getWidth() * da.pixelStride))
            == 0)
            continue;

        for (int x = 0; x < a.getWidth(); ++x)
            if (std::memcmp (da.getPixelPointer (x, y), db.getPixelPointer (x, y), (size_t) da.pixelStride)
                != 0)
                return juce::Point<int> (x, y);
    }

    return std::nullopt;
}

long area (const juce::RectangleList<int>& list)
{
    long total = 0;

    for (const auto& r : list)
        total += (long) r.getWidth() * r.getHeight();

    return total;
}

/** Drives the editor in a test window frame by frame and checks each frame's pixels. */
struct RepaintFixture
{
    RepaintFixture()
    {
        f.makeEditor();
        window = std::make_unique<TestWindow> (*f.editor);
        frame ("first paint");
    }

    ~RepaintFixture() { window.reset(); }

    /** One editor tick, then what the window shows compared with a full repaint. */
    void frame (const std::string& what)
    {
        f.editor->timerCallback();
        const auto& shown = window->flush();
        const auto reference = window->fullRepaint();
        ASSERT_EQ (shown.getBounds(), reference.getBounds());

        ++frames;
        lastPaintedArea = area (window->getLastPainted());

        if (const auto at = firstDifference (shown, reference))
            ADD_FAILURE() << what << ": the window shows "
                          << shown.getPixelAt (at->x, at->y).toDisplayString (true) << " at "
                          << at->toString() << ", a full repaint "
                          << reference.getPixelAt (at->x, at->y).toDisplayString (true);
    }

    void setLevels (float left, float right)
    {
        f.processor.getMeter().channels[0].level = left;
        f.processor.getMeter().channels[1].level = right;
    }

    /** A tone's levels wobbling from frame to frame. */
    void tone (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            setLevels (0.55f + 0.4f * std::sin ((float) step * 0.7f),
                       0.5f + 0.45f * std::cos ((float) step * 0.45f));
            ++step;
            frame ("tone, step " + std::to_string (step));
        }
    }

    EditorFixture f;
    std::unique_ptr<TestWindow> window;
    int frames = 0, step = 0;
    long lastPaintedArea = 0;
};

constexpr long wholeWindow = 640L * 445L;
} // namespace

TEST (AppEditorRepaint, EveryFrameShowsTheSamePixelsAsAFullRepaint)
{
    RepaintFixture r;
    r.frame ("first tick");

    // Tone and silence in the default style, then every style with the tone.
    r.tone (12);
    r.setLevels (0.0f, 0.0f);
    r.frame ("silence");
    r.frame ("silence, still");

    for (int style = 0; style < 5; ++style)
    {
        r.f.setParameter (glim::ParamIds::meterStyle, style);
        r.frame ("style " + std::to_string (style));
        r.tone (6);
    }

    // Butterfly's trail moving with the levels.
    for (int i = 0; i < 12; ++i)
    {
        r.setLevels (i % 3 == 0 ? 0.9f : 0.2f, i % 4 == 0 ? 0.1f : 0.7f);
        r.f.processor.getTrail().advance (r.f.processor.getMeter(), 44100.0, 2205);
        r.frame ("butterfly trail " + std::to_string (i));
    }

    for (const auto orientation : { 1, 2, 3, 0 })
    {
        r.f.setParameter (glim::ParamIds::orientation, orientation);
        r.frame ("orientation " + std::to_string (orientation));
        r.tone (2);
    }

    // The controls' own changes.
    r.f.setParameter (glim::ParamIds::boostDb, 12.5f);
    r.frame ("boost");
    r.f.setParameter (glim::ParamIds::monoSum, 1.0f);
    r.frame ("mono");

    // DAW mode and its picture, then back.
    r.f.setParameter (glim::ParamIds::mode, 1);
    r.frame ("to DAW mode");

    for (int i = 0; i < 8; ++i)
    {
        glim::LedFrame daw;
        daw.fill (12);

        for (int column = 0; column < 8; ++column)
            for (int row = 7 - (column + i) % 8; row < 8; ++row)
                daw[(size_t) (row * 8 + column)] = row == 0 ? 15 : 60;

        r.f.dawFrame = daw;
        r.frame ("DAW picture " + std::to_string (i));
    }

    r.f.setParameter (glim::ParamIds::orientation, 2);
    r.frame ("orientation in DAW mode");
    r.f.setParameter (glim::ParamIds::mode, 0);
    r.frame ("back to audio mode");
    r.tone (4);

    EXPECT_GT (r.frames, 80);
}

TEST (AppEditorRepaint, AnUnchangedTickPaintsNothingAndAToneOnlyThePads)
{
    RepaintFixture r;
    r.frame ("first tick");

    for (const auto mode : { 0, 1 })
    {
        r.f.setParameter (glim::ParamIds::mode, mode);
        r.frame ("mode " + std::to_string (mode));
        r.frame ("mode " + std::to_string (mode) + ", settled");

        r.f.editor->timerCallback();
        EXPECT_FALSE (r.window->hasPendingRepaints()) << "mode " << mode;
    }

    r.f.setParameter (glim::ParamIds::mode, 0);
    r.frame ("audio mode");
    r.tone (1);

    // A changing tone repaints some pads: a small part of the window, all inside the picture.
    const auto picture = r.f.access->boundsOf (r.f.access->padView());

    for (int i = 0; i < 10; ++i)
    {
        r.setLevels (i % 2 == 0 ? 0.9f : 0.3f, i % 2 == 0 ? 0.35f : 0.95f);
        r.frame ("alternating levels " + std::to_string (i));
        EXPECT_GT (r.lastPaintedArea, 0) << "step " << i;
        EXPECT_LT (r.lastPaintedArea, wholeWindow / 10) << "step " << i;

        for (const auto& painted : r.window->getLastPainted())
            EXPECT_TRUE (picture.contains (painted)) << painted.toString();
    }

    // The same levels again: nothing to paint.
    r.f.editor->timerCallback();
    EXPECT_FALSE (r.window->hasPendingRepaints());
}
