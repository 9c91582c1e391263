/*
 * Tests the editor's small widgets (mode tabs, the mono button, rotary knobs and text helpers) by
 * rendering each with LookAndFeel_Fernhollow and probing pixel colours, ink bounds and darkness at
 * fixed coordinates. The knob tests share one geometry: BoostKnob is a 96 px knob over 0 to 48 dB,
 * with its centre at (52, 48) and a track of radius 43. The arc runs from the start angle through
 * the sweep declared here, which the drag test also checks against the knob's rotary parameters. A
 * hand-built mouse event lets the tab tests call mouse handlers directly.
 */
#include "editor/EditorText.h"
#include "editor/Knob.h"
#include "editor/ModeTab.h"
#include "editor/MonoButton.h"
#include "testing/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace glim::testing_support;

namespace
{
// Colour of the knob's face, expected just past the pointer tip and on the side opposite the
// pointer.
const juce::Colour body{ 0xffede9e2 };

/** The darkest pixel of the area, by its brightest channel. */
int darkestLevel (const juce::Image& image, juce::Rectangle<int> area)
{
    // Measuring each pixel by its brightest channel means a saturated colour counts as bright, so
    // only grey or black ink reads as dark. An empty area returns 255.
    int darkest = 255;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            darkest =
                std::min (darkest, std::max ({ (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() }));
        }

    return darkest;
}

// Builds a left-button press at local (5, 5), with c as both the event and originating component
// and a click count of 1. Tests can then call mouseDown and mouseUp without a real window.
juce::MouseEvent pressOn (juce::Component& c)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> at{ 5.0f, 5.0f };
    const auto now = juce::Time::getCurrentTime();
    return { source, at,   juce::ModifierKeys::leftButtonModifier,
             1.0f,   0.0f, 0.0f,
             0.0f,   0.0f, &c,
             &c,     now,  at,
             now,    1,    false };
}
} // namespace

//==============================================================================
TEST (ModeTab, SelectedTabShowsAccentBarAndDarkCaption)
{
    glim::LookAndFeel_Fernhollow lf;
    // A blue distinct from the shared accent, so the bar's colour can only come from the
    // constructor argument.
    const juce::Colour tabAccent{ 0xff2a7fd0 };
    glim::ModeTab tab (lf, "Audio", tabAccent);
    tab.setSize (160, 40);

    const auto off = render (tab);
    tab.setSelected (true);
    EXPECT_TRUE (tab.isSelected());
    const auto on = render (tab);

    // Rows 0 to 2 are accent and row 3 is paper, so the selected bar is 3 px tall across the full
    // width; unselected tabs have no bar.
    for (const auto x : { 0, 80, 159 })
    {
        expectColour (on, x, 0, tabAccent);
        expectColour (on, x, 2, tabAccent);
        expectColour (on, x, 3, paper);
        expectColour (off, x, 0, paper);
    }

    expectColour (on, 0, 39, paper);

    // The caption sits in the area under the bar: dark when selected, grey when not.
    const juce::Rectangle<int> caption{ 0, 3, 160, 37 };
    EXPECT_FALSE (inkedBounds (off, caption, paper).isEmpty());
    // Selected caption ink goes below 0x60. The unselected caption is visible but stays between
    // 0x82 and 0xf0.
    EXPECT_LT (darkestLevel (on, caption), 0x60);
    EXPECT_GE (darkestLevel (off, caption), 0x82);
    EXPECT_LT (darkestLevel (off, caption), 0xf0);

    const auto text = inkedBounds (on, caption, paper);
    EXPECT_NEAR (text.getCentreX(), 80, 2);
    // The centre row is 3 + 37 / 2 = 21.
    EXPECT_NEAR (text.getCentreY(), 3 + 37 / 2, 2);
}

TEST (ModeTab, CaptionIsUpperCase)
{
    glim::LookAndFeel_Fernhollow lf;
    glim::ModeTab lower (lf, "mcu meter", accent);
    glim::ModeTab upper (lf, "MCU METER", accent);
    glim::ModeTab other (lf, "MCU METRE", accent);

    for (auto* tab : { &lower, &upper, &other })
        tab->setSize (160, 40);

    // The caption is upper-cased before drawing, so lower- and upper-case text render identically.
    // A one-letter difference must still change the image, which shows the comparison can fail.
    EXPECT_TRUE (sameImages (render (lower), render (upper)));
    EXPECT_FALSE (sameImages (render (lower), render (other)));
}

TEST (ModeTab, TabShorterThanTheBarShowsOnlyTheBar)
{
    glim::LookAndFeel_Fernhollow lf;
    glim::ModeTab tab (lf, "Audio", accent);
    // At 2 px the tab is shorter than the 3 px bar, so the selected tab should be accent in every
    // pixel.
    tab.setSize (160, 2);
    tab.setSelected (true);

    const auto image = render (tab);
    // An empty result means no pixel differs from accent: no caption or paper shows through.
    EXPECT_TRUE (inkedBounds (image, image.getBounds(), accent).isEmpty());
}

TEST (ModeTab, PressCallsOnClickButNeverSelects)
{
    glim::LookAndFeel_Fernhollow lf;
    glim::ModeTab tab (lf, "Audio", accent);
    tab.setSize (160, 40);

    // Without a handler a press is ignored.
    tab.mouseDown (pressOn (tab));
    EXPECT_FALSE (tab.isSelected());

    int clicks = 0;
    tab.onClick = [&clicks] { ++clicks; };
    // A press and release together count exactly one click. Selecting stays with the owner of the
    // tab.
    tab.mouseDown (pressOn (tab));
    tab.mouseUp (pressOn (tab));

    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (tab.isSelected());
    EXPECT_EQ (tab.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

//==============================================================================
TEST (MonoButton, IndicatorIsFilledWhenOnAndOutlinedWhenOff)
{
    glim::LookAndFeel_Fernhollow lf;
    glim::MonoButton button (lf);
    button.setSize (100, 40);

    const auto off = render (button);
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = render (button);

    // The 8 px indicator at (46, 24); nothing behind it when not hovered.
    expectColour (on, 50, 28, accent);
    expectColour (on, 47, 27, accent);
    expectColour (off, 50, 28, juce::Colours::transparentBlack);
    // When off, the centre is clear while the top edge at y 24 is slate. Alpha is ignored for the
    // colour, because anti-aliasing leaves the edge partly transparent, but must exceed 100.
    EXPECT_TRUE (near (off.getPixelAt (50, 24).withAlpha (1.0f), slate, 2));
    EXPECT_GT (off.getPixelAt (50, 24).getAlpha(), 100);
    // Row 33 lies below the 8 px indicator.
    expectColour (on, 50, 33, juce::Colours::transparentBlack);
    expectColour (on, 2, 2, juce::Colours::transparentBlack);

    // Caption "MONO" between y 8 and 22, in green.
    const auto caption = inkedBounds (on, { 0, 0, 100, 24 }, juce::Colours::transparentBlack);
    EXPECT_GE (caption.getY(), 8);
    EXPECT_LE (caption.getBottom(), 22);
    EXPECT_NEAR (caption.getCentreX(), 50, 2);

    const auto strongest = strongestPixel (on, caption);
    // Alpha is dropped so anti-aliased glyph pixels still compare as the accent colour.
    EXPECT_TRUE (near (strongest.withAlpha (1.0f), accent, 3));
}

TEST (MonoButton, HoverFillsTheButtonAndTheButtonTextIsNotShown)
{
    glim::LookAndFeel_Fernhollow lf;
    glim::MonoButton button (lf);
    button.setSize (100, 40);
    const auto plain = render (button);

    button.setButtonText ("Mono Sum");
    // Setting the button text leaves the image unchanged, since the button paints its own fixed
    // caption.
    EXPECT_TRUE (sameImages (render (button), plain));

    button.setState (juce::Button::buttonOver);
    const auto hovered = render (button);
    // On hover, the corners and bottom edge of the 100 by 40 button are filled with shade.
    expectColour (hovered, 2, 2, shade);
    expectColour (hovered, 97, 37, shade);
    expectColour (hovered, 50, 36, shade);

    EXPECT_TRUE (button.getClickingTogglesState());
}

//==============================================================================
TEST (Knob, PreferredSizeFollowsDiameterAndCaption)
{
    glim::LookAndFeel_Fernhollow lf;

    struct Case
    {
        float size;
        const char* label;
        int width, height;
    };

    // A 96 px knob without a caption needs 104 by 122, 8 wider and 26 taller than its diameter,
    // and a caption adds 18 to the height. The fractional 40.5 gives 48 by 66, so the half pixel
    // is dropped.
    const Case cases[] = { { 96.0f, "", 104, 122 }, { 96.0f, "Boost", 104, 140 }, { 40.5f, "", 48, 66 } };

    for (const auto& c : cases)
    {
        glim::Knob knob (lf, c.size, c.label, "dB");
        EXPECT_EQ (knob.getPreferredWidth(), c.width) << c.size << c.label;
        EXPECT_EQ (knob.getPreferredHeight(), c.height) << c.size << c.label;
    }
}

namespace
{
/** The editor's boost knob: 96 px, no caption, 0 to 48 dB in half steps. */
struct BoostKnob
{
    // lf is declared before knob, so it is constructed first and the knob receives a live look and
    // feel. The knob is sized to its preferred 104 by 122, or 140 with a caption.
    explicit BoostKnob (const juce::String& label = {}, const juce::String& suffix = "dB")
        : knob (lf, 96.0f, label, suffix)
    {
        knob.setRange (0.0, 48.0, 0.5);
        knob.setNumDecimalPlacesToDisplay (1);
        knob.setSize (knob.getPreferredWidth(), knob.getPreferredHeight());
    }

    // Sets the value without notifying listeners and renders it.
    juce::Image at (double value)
    {
        knob.setValue (value, juce::dontSendNotification);
        return render (knob);
    }

    glim::LookAndFeel_Fernhollow lf;
    glim::Knob knob;
};

/** A point on the track circle (radius 43 around the centre) at the given angle from twelve o'clock. */
juce::Point<int> onTrack (float cx, float cy, float angle)
{
    // Angles run clockwise from twelve o'clock. At the start angle 7π/6, sin is -0.5 and cos is
    // about -0.866, so the centre (52, 48) gives (30.5, 85.2), floored to (30, 85) at the lower
    // left.
    return { (int) std::floor (cx + 43.0f * std::sin (angle)),
             (int) std::floor (cy - 43.0f * std::cos (angle)) };
}

bool isGreenish (juce::Colour c)
{
    // Mostly opaque, with green exceeding red by more than 0x30.
    return c.getAlpha() > 0x80 && c.getGreen() > c.getRed() + 0x30;
}

bool isTrackGrey (juce::Colour c)
{
    // Mostly opaque and light, with red and green within 8 of each other.
    return c.getAlpha() > 0x80 && std::abs ((int) c.getGreen() - (int) c.getRed()) < 8 && c.getRed() > 0xb0;
}

// The start is 210° from twelve o'clock, at the lower left. A sweep of 270° ends at 480°, that is
// 120°, at the lower right.
constexpr float start = juce::MathConstants<float>::pi * 7.0f / 6.0f;
constexpr float sweep = juce::MathConstants<float>::pi * 1.5f;
} // namespace

TEST (Knob, ValueArcCoversTheTrackUpToTheValue)
{
    BoostKnob boost;

    struct Case
    {
        double value;
        float proportion;
    };

    // The proportion is value / 48, so 12 dB covers a quarter of the arc.
    const Case cases[] = { { 0.0, 0.0f }, { 12.0, 0.25f }, { 36.0, 0.75f }, { 48.0, 1.0f } };

    for (const auto& c : cases)
    {
        const auto image = boost.at (c.value);
        int green = 0, grey = 0;

        // Samples 39 points at 1/40 steps and skips those within 0.05 of the value's end, where
        // the arc's edge blends green and grey. More than 30 must remain checked, so the skipped
        // band stays narrow.
        for (int step = 1; step < 40; ++step)
        {
            const auto along = (float) step / 40.0f;
            const auto p = onTrack (52.0f, 48.0f, start + along * sweep);
            const auto pixel = image.getPixelAt (p.x, p.y);

            if (std::abs (along - c.proportion) < 0.05f)
                continue;

            if (along < c.proportion)
            {
                EXPECT_TRUE (isGreenish (pixel))
                    << c.value << " at " << along << ": " << pixel.toDisplayString (true);
                ++green;
            }
            else
            {
                EXPECT_TRUE (isTrackGrey (pixel))
                    << c.value << " at " << along << ": " << pixel.toDisplayString (true);
                ++grey;
            }
        }

        EXPECT_GT (green + grey, 30);
    }

    // At the minimum there is no green anywhere, not even a dot where the arc would start.
    const auto minimum = boost.at (0.0);
    // Covers rows 0 to 99, the dial above the value line, across the full 104 px width.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 104; ++x)
            ASSERT_FALSE (isGreenish (minimum.getPixelAt (x, y))) << x << ", " << y;
}

TEST (Knob, BodyAndPointerFollowTheValue)
{
    BoostKnob boost;

    struct Case
    {
        double value;
        float angle;
    };

    // The minimum, the midpoint at 24 dB and the maximum map to the start, the half sweep and the
    // end angle.
    const Case cases[] = { { 0.0, start }, { 24.0, start + sweep * 0.5f }, { 48.0, start + sweep } };

    for (const auto& c : cases)
    {
        const auto image = boost.at (c.value);
        expectColour (image, 52, 48, ink, 2);

        // Along the pointer: ink near its tip (34 px out), body colour just past the tip.
        const auto tip = juce::Point<float> (52.0f, 48.0f).getPointOnCircumference (30.0f, c.angle);
        const auto beyond = juce::Point<float> (52.0f, 48.0f).getPointOnCircumference (38.0f, c.angle);
        // Checks the darkest pixel of a 3 by 3 square around the point 30 px out, so a thin
        // anti-aliased pointer is still found.
        EXPECT_LT (darkestLevel (image, { (int) tip.x - 1, (int) tip.y - 1, 3, 3 }), 0x80) << c.value;
        expectColour (image, (int) beyond.x, (int) beyond.y, body, 2);

        // The opposite side of the body is untouched.
        const auto opposite =
            juce::Point<float> (52.0f, 48.0f).getPointOnCircumference (25.0f, c.angle + 3.14159f);
        expectColour (image, (int) opposite.x, (int) opposite.y, body, 2);
    }

    // Nothing is painted outside the knob's circle and value line.
    const auto image = boost.at (24.0);
    // The top-left corner and a point near the lower right lie outside the circle and above the
    // value line.
    expectColour (image, 0, 0, juce::Colours::transparentBlack);
    expectColour (image, 103, 95, juce::Colours::transparentBlack);
}

TEST (Knob, ValueLineShowsValueThenUnitBelowTheKnob)
{
    BoostKnob withUnit;
    BoostKnob bare ({}, {});

    const auto clear = juce::Colours::transparentBlack;
    // The value line occupies rows 100 to 121 of the 122 px knob.
    const juce::Rectangle<int> line{ 0, 100, 104, 22 };

    const auto a = inkedBounds (withUnit.at (12.5), line, clear);
    const auto b = inkedBounds (bare.at (12.5), line, clear);

    ASSERT_FALSE (b.isEmpty());
    // Both texts are centred on x 52, the middle of the 104 px width.
    EXPECT_GT (a.getWidth(), b.getWidth() + 12) << "two spaces and the unit follow the figures";
    EXPECT_NEAR (b.getCentreX(), 52, 2);
    EXPECT_NEAR (a.getCentreX(), 52, 2);

    // The figures change with the value; the line stays inside its 22 px.
    EXPECT_FALSE (sameImages (withUnit.at (12.5), withUnit.at (13.0)));
    // Even the widest value, 48.0, leaves rows 89 to 99 above the line clear.
    EXPECT_TRUE (inkedBounds (withUnit.at (48.0), { 0, 89, 104, 11 }, clear).isEmpty());
}

TEST (Knob, CaptionMovesEverythingDown18Pixels)
{
    BoostKnob plain;
    BoostKnob captioned ("boost");
    BoostKnob upper ("BOOST");

    const auto a = plain.at (30.0);
    const auto b = captioned.at (30.0);
    // A caption adds exactly 18 rows.
    ASSERT_EQ (b.getHeight(), a.getHeight() + 18);

    // Every pixel of the uncaptioned knob must reappear 18 rows lower in the captioned one, within
    // 2 levels.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            ASSERT_TRUE (near (a.getPixelAt (x, y), b.getPixelAt (x, y + 18), 2)) << x << ", " << y;

    // The caption sits in the top 14 rows, centred, and is upper-cased like the tab captions, so
    // "boost" and "BOOST" render identically.
    const auto caption = inkedBounds (b, { 0, 0, 104, 14 }, juce::Colours::transparentBlack);
    EXPECT_FALSE (caption.isEmpty());
    EXPECT_NEAR (caption.getCentreX(), 52, 2);
    EXPECT_TRUE (sameImages (b, upper.at (30.0)));
}

TEST (Knob, DragsVerticallyOverAFixedDistance)
{
    glim::LookAndFeel_Fernhollow lf;
    glim::Knob big (lf, 96.0f, {}, "dB");
    glim::Knob small (lf, 40.0f, {}, {});

    EXPECT_EQ (big.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (big.getTextBoxPosition(), juce::Slider::NoTextBox);
    // The drag distance over the full range scales with size: 320 px for 96 px and 200 px for 40
    // px.
    EXPECT_EQ (big.getMouseDragSensitivity(), 320);
    EXPECT_EQ (small.getMouseDragSensitivity(), 200);

    const auto rotary = big.getRotaryParameters();
    // The rotary angles match the start and sweep that the arc and pointer tests assume.
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, start);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, start + sweep);
    EXPECT_TRUE (rotary.stopAtEnd);
}

//==============================================================================
TEST (EditorText, SectionLabelIsUpperCaseCentredGreyAndSpacedInInter)
{
    glim::LookAndFeel_Fernhollow lf;
    juce::Label label;
    int changes = 0;
    // Counts text-change callbacks to show that setupSectionLabel sets the text without notifying.
    label.onTextChange = [&changes] { ++changes; };

    glim::setupSectionLabel (label, "Meter style");

    EXPECT_EQ (label.getText(), "METER STYLE");
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (label.findColour (juce::Label::textColourId), slate);

    // Drawn through the look and feel, the caption is regular Inter at 12 with wide spacing.
    const auto font = lf.getLabelFont (label);
    // The font is checked as the look and feel returns it for this label, not as stored on the
    // label.
    EXPECT_EQ (font.getTypefacePtr()->getName() + " " + font.getTypefacePtr()->getStyle(), "Inter Regular");
    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.1f);
}

TEST (EditorText, TextWidthMeasuresTheLaidOutLine)
{
    glim::LookAndFeel_Fernhollow lf;
    const auto mono = lf.getMonoFont (18.0f, 300);
    const auto text = lf.getTextFont (14.0f, 400);

    // An empty string measures zero.
    EXPECT_EQ (glim::textWidth (text, {}), 0.0f);

    const auto one = glim::textWidth (mono, "0");
    EXPECT_GT (one, 5.0f);
    // Figures in the mono font have equal advances, so four zeros measure four times one, and
    // doubling the height doubles the width.
    EXPECT_NEAR (glim::textWidth (mono, "0000"), 4.0f * one, 0.01f);
    EXPECT_NEAR (glim::textWidth (mono.withHeight (36.0f), "0"), 2.0f * one, 0.01f);

    const juce::String phrase = "Audio Settings...";
    // Must agree with GlyphArrangement to within half a pixel, and extra kerning must widen the
    // measured line.
    EXPECT_NEAR (glim::textWidth (text, phrase), juce::GlyphArrangement::getStringWidth (text, phrase), 0.5f);
    EXPECT_GT (glim::textWidth (text.withExtraKerningFactor (0.1f), phrase), glim::textWidth (text, phrase));
}
