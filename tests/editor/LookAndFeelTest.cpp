/*
 * Tests LookAndFeel_Fernhollow in groups: font choice from embedded faces with system fallbacks,
 * text buttons, popup menu items, combo boxes and sliders. The font tests inject a ResourceLookup
 * that serves only some embedded resources, to show which face each weight gets when faces are
 * missing. The drawing tests either render a widget inside Host, which installs the look and feel
 * the way the editor does, or call a draw method straight into a blank image. They then probe
 * pixels against the shared palette colours paper, rule, shade, slate, ink and accent.
 */
#include "editor/LookAndFeel_Fernhollow.h"
#include "testing/ImageTestSupport.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace glim::testing_support;

namespace
{
/** Serves only the named embedded fonts, as if the others had not been built in. */
glim::LookAndFeel_Fernhollow::ResourceLookup onlyFonts (std::set<std::string> names)
{
    // size is set to 0 before the lookup, so a name that is not served reports no data. The set is
    // captured by value, so the lookup outlives the argument.
    return [names] (const char* name, int& size) -> const void*
    {
        size = 0;
        return names.count (name) > 0 ? BinaryData::getNamedResource (name, size) : nullptr;
    };
}

// Gives the typeface's name and style joined by a space, or an empty string when the font has no
// typeface object.
std::string faceOf (const juce::Font& font)
{
    auto face = font.getTypefacePtr();
    return face == nullptr ? std::string() : (face->getName() + " " + face->getStyle()).toStdString();
}

juce::Image blankImage (int w, int h, juce::Colour fill)
{
    // The true argument clears the image before the fill.
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics (image).fillAll (fill);
    return image;
}

/** True when columns x0 to x1 of rows y0 to y1 (ends excluded) hold only the colour. */
bool columnsAreFilledWith (const juce::Image& image, int x0, int x1, int y0, int y1, juce::Colour colour)
{
    return inkedBounds (image, { x0, y0, x1 - x0, y1 - y0 }, colour).isEmpty();
}

/** Hosts a widget under the look and feel, as the editor hosts its controls. */
struct Host : juce::Component
{
    // The child is sized to fill the host. The destructor removes the look and feel; since each
    // test declares its look and feel before its Host, the Host is destroyed first.
    Host (juce::LookAndFeel& lf, juce::Component& child, int w, int h)
    {
        setLookAndFeel (&lf);
        addAndMakeVisible (child);
        setSize (w, h);
        child.setBounds (getLocalBounds());
    }

    ~Host() override { setLookAndFeel (nullptr); }
};
} // namespace

//==============================================================================
TEST (LookAndFeelFonts, EmbeddedFacesFollowTheWeightThresholds)
{
    // Text fonts switch from the regular face to the medium face at weight 500. Mono fonts use the
    // light face up to 300 and the regular face above it. The requested height is kept, and no
    // case turns on the bold flag.
    glim::LookAndFeel_Fernhollow lf;

    struct Case
    {
        bool mono;
        int weight;
        const char* face;
    };

    const Case cases[] = { { false, 100, "Inter Regular" },  { false, 499, "Inter Regular" },
                           { false, 500, "Inter Medium" },   { false, 900, "Inter Medium" },
                           { true, 100, "DM Mono Light" },   { true, 300, "DM Mono Light" },
                           { true, 301, "DM Mono Regular" }, { true, 700, "DM Mono Regular" } };

    for (const auto& c : cases)
    {
        const auto font = c.mono ? lf.getMonoFont (17.5f, c.weight) : lf.getTextFont (17.5f, c.weight);
        EXPECT_EQ (faceOf (font), c.face) << (c.mono ? "mono " : "text ") << c.weight;
        EXPECT_FLOAT_EQ (font.getHeight(), 17.5f);
        EXPECT_FALSE (font.isBold()) << "the medium face carries the weight, not synthetic bold";
    }
}

TEST (LookAndFeelFonts, WithoutEmbeddedFontsFallsBackToSystemFonts)
{
    // With no embedded fonts, medium text falls back to a system face with the bold flag set and
    // regular text falls back to it without the flag. Mono text uses the platform's default
    // monospaced font, neither bold nor italic.
    glim::LookAndFeel_Fernhollow lf (onlyFonts ({}));

    const auto medium = lf.getTextFont (14.0f, 500);
    EXPECT_EQ (medium.getTypefaceName(), "Segoe UI");
    EXPECT_TRUE (medium.isBold());
    EXPECT_FLOAT_EQ (medium.getHeight(), 14.0f);

    const auto regular = lf.getTextFont (14.0f, 499);
    EXPECT_EQ (regular.getTypefaceName(), "Segoe UI");
    EXPECT_FALSE (regular.isBold());

    for (const auto weight : { 300, 400 })
    {
        const auto mono = lf.getMonoFont (12.0f, weight);
        EXPECT_EQ (mono.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
        EXPECT_FLOAT_EQ (mono.getHeight(), 12.0f);
        EXPECT_FALSE (mono.isBold());
        EXPECT_FALSE (mono.isItalic());
    }

    // The fallbacks resolve to some installed face, so text still shows.
    for (const auto& font : { medium, lf.getMonoFont (12.0f, 400) })
    {
        // Drawing a sample string shows that the fallback fonts produce visible pixels and not an
        // empty glyph run.
        auto image = blankImage (60, 20, juce::Colours::transparentBlack);
        {
            juce::Graphics g (image);
            g.setFont (font);
            g.setColour (ink);
            g.drawText ("Ag 12", image.getBounds(), juce::Justification::centred, false);
        }
        EXPECT_GT (strongestPixel (image).getAlpha(), 0x80) << font.getTypefaceName();
    }
}

TEST (LookAndFeelFonts, EmptyResourceCountsAsMissing)
{
    // The lookup returns a non-null pointer with size 0, which must count as a missing resource
    // and select the fallback.
    glim::LookAndFeel_Fernhollow lf (
        [] (const char*, int& size) -> const void*
        {
            static const char data[] = "x";
            size = 0;
            return data;
        });

    EXPECT_EQ (lf.getTextFont (14.0f, 400).getTypefaceName(), "Segoe UI");
}

TEST (LookAndFeelFonts, PartialFontsUseTheOtherFaceOrTheFallback)
{
    struct Case
    {
        const char* present;
        bool mono;
        int weight;
        juce::String expected; // an embedded face, or the name of a fallback font
    };

    const auto monoName = juce::Font::getDefaultMonospacedFontName();

    // Heavy text without the medium face uses the regular face, but regular text without the
    // regular face does not use the medium face. Mono works the same way in one direction only:
    // light weights may take the regular face, but regular weights never take the light face.
    const Case cases[] = {
        // The medium face missing: heavy text uses the regular face.
        { "InterRegular_ttf", false, 600, "Inter Regular" },
        // The regular face missing: regular text does not borrow the medium face.
        { "InterMedium_ttf", false, 400, "Segoe UI" },
        { "InterMedium_ttf", false, 500, "Inter Medium" },
        { "DMMonoRegular_ttf", true, 300, "DM Mono Regular" },
        // The light face is only for light figures.
        { "DMMonoLight_ttf", true, 400, monoName },
        { "DMMonoLight_ttf", true, 300, "DM Mono Light" },
    };

    for (const auto& c : cases)
    {
        glim::LookAndFeel_Fernhollow lf (onlyFonts ({ c.present }));
        const auto font = c.mono ? lf.getMonoFont (12.0f, c.weight) : lf.getTextFont (14.0f, c.weight);
        // A font counts as embedded when its face name starts with one of the embedded family
        // prefixes. Otherwise its typeface name is compared, because a fallback gives no face name
        // to compare.
        const auto embedded = juce::String (faceOf (font)).startsWith ("Inter ")
                              || juce::String (faceOf (font)).startsWith ("DM Mono ");
        EXPECT_EQ (embedded ? juce::String (faceOf (font)) : font.getTypefaceName(), c.expected)
            << c.present << (c.mono ? " mono " : " text ") << c.weight;
    }
}

TEST (LookAndFeelFonts, LabelsKeepSizeBoldnessAndSpacingInInter)
{
    glim::LookAndFeel_Fernhollow lf;
    juce::Label label;

    // A bold label font must map to the medium face, and a plain one to the regular face. The
    // label's height and extra kerning carry over, and any requested family is replaced.
    label.setFont (juce::Font (juce::FontOptions (20.0f, juce::Font::bold)).withExtraKerningFactor (0.05f));
    auto font = lf.getLabelFont (label);
    EXPECT_EQ (faceOf (font), "Inter Medium");
    EXPECT_FLOAT_EQ (font.getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.05f);

    label.setFont (juce::Font (juce::FontOptions ("Serif", 11.0f, juce::Font::plain)));
    font = lf.getLabelFont (label);
    EXPECT_EQ (faceOf (font), "Inter Regular");
    EXPECT_FLOAT_EQ (font.getHeight(), 11.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);
}

TEST (LookAndFeelFonts, MenusAndComboBoxesUseRegularInterAt15)
{
    glim::LookAndFeel_Fernhollow lf;
    juce::ComboBox box;

    for (const auto& font : { lf.getPopupMenuFont(), lf.getComboBoxFont (box) })
    {
        EXPECT_EQ (faceOf (font), "Inter Regular");
        EXPECT_FLOAT_EQ (font.getHeight(), 15.0f);
    }
}

//==============================================================================
TEST (LookAndFeelButtons, TextSizeStepsUpAt28PixelsAndOwnTextColourMeansMedium)
{
    glim::LookAndFeel_Fernhollow lf;

    struct Case
    {
        int height;
        bool ownColour;
        float expectedHeight;
        const char* face;
    };

    const Case cases[] = { { 27, false, 13.0f, "Inter Regular" },
                           { 28, false, 14.0f, "Inter Regular" },
                           { 27, true, 13.0f, "Inter Medium" },
                           { 40, true, 14.0f, "Inter Medium" } };

    for (const auto& c : cases)
    {
        juce::TextButton button ("Go");
        button.setSize (80, c.height);

        if (c.ownColour)
            button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffb03a2e));

        const auto font = lf.getTextButtonFont (button, c.height);
        EXPECT_FLOAT_EQ (font.getHeight(), c.expectedHeight) << c.height;
        EXPECT_EQ (faceOf (font), c.face) << c.height;
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.08f);
    }
}

TEST (LookAndFeelButtons, BackgroundAndBorderFollowStateAndOwnTextColour)
{
    const juce::Colour brick{ 0xffb03a2e };
    const juce::Colour lilac{ 0xffc8b4e6 };

    struct Case
    {
        const char* what;
        juce::Button::ButtonState state;
        bool toggled;
        bool ownTextColour;
        bool ownOnColour;
        juce::Colour fill;
        juce::Colour border;
    };

    // Hover, press or the on state turn the fill to shade and the border to slate. A custom off
    // text colour is used as the border only in the plain normal state. A custom on colour
    // replaces the fill when the button is on.
    const Case cases[] = {
        { "plain", juce::Button::buttonNormal, false, false, false, paper, rule },
        { "own text colour", juce::Button::buttonNormal, false, true, false, paper, brick },
        { "hovered", juce::Button::buttonOver, false, true, false, shade, slate },
        { "pressed", juce::Button::buttonDown, false, false, false, shade, slate },
        { "on", juce::Button::buttonNormal, true, true, false, shade, slate },
        { "on, own on colour, hovered", juce::Button::buttonOver, true, false, true, lilac, slate },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        glim::LookAndFeel_Fernhollow lf;
        juce::TextButton button;
        Host host (lf, button, 60, 28);

        button.setToggleState (c.toggled, juce::dontSendNotification);
        if (c.ownTextColour)
            button.setColour (juce::TextButton::textColourOffId, brick);
        if (c.ownOnColour)
            button.setColour (juce::TextButton::buttonOnColourId, lilac);
        // setState forces the hover or pressed state without any mouse events. The probes sample
        // the centre and the middle of each edge; row 1 showing the fill means the border is one
        // pixel wide.
        button.setState (c.state);

        const auto image = render (host);
        expectColour (image, 30, 14, c.fill);
        expectColour (image, 30, 0, c.border, 2);
        expectColour (image, 0, 14, c.border, 2);
        expectColour (image, 59, 14, c.border, 2);
        expectColour (image, 30, 27, c.border, 2);
        expectColour (image, 30, 1, c.fill);
    }
}

// The text colour depends only on the toggle state: hover, press and the disabled state never
// change or fade it.
TEST (LookAndFeelButtons, TextColourFollowsToggleStateNotHover)
{
    const juce::Colour brick{ 0xffb03a2e };
    const juce::Colour navy{ 0xff203a80 };

    for (const auto toggled : { false, true })
    {
        for (const auto hovered : { false, true })
        {
            glim::LookAndFeel_Fernhollow lf;
            juce::TextButton button ("HI");
            button.setSize (60, 28);
            button.setColour (juce::TextButton::textColourOffId, brick);
            button.setColour (juce::TextButton::textColourOnId, navy);
            button.setToggleState (toggled, juce::dontSendNotification);
            button.setEnabled (false); // the enabled state does not fade the text either

            auto image = blankImage (60, 28, juce::Colours::transparentBlack);
            {
                juce::Graphics g (image);
                lf.drawButtonText (g, button, hovered, hovered);
            }

            const auto text = strongestPixel (image);
            EXPECT_GT (text.getAlpha(), 200);
            // The alpha is set to full before comparing, so partly covered text pixels still match
            // the intended colour.
            EXPECT_TRUE (near (text.withAlpha (1.0f), toggled ? navy : brick, 2)) << toggled << hovered;
        }
    }
}

// Text too long for a 90 px button is fitted so columns 0–7 and 82–89 stay clear while ink appears
// between them.
TEST (LookAndFeelButtons, LongTextIsFittedInsideAnEightPixelMargin)
{
    glim::LookAndFeel_Fernhollow lf;
    juce::TextButton button ("AUDIO SETTINGS AND MUCH MORE THAN FITS");
    button.setSize (90, 28);

    auto image = blankImage (90, 28, juce::Colours::transparentBlack);
    {
        juce::Graphics g (image);
        lf.drawButtonText (g, button, false, false);
    }

    const auto clear = juce::Colours::transparentBlack;
    EXPECT_TRUE (columnsAreFilledWith (image, 0, 8, 0, 28, clear));
    EXPECT_TRUE (columnsAreFilledWith (image, 82, 90, 0, 28, clear));
    EXPECT_FALSE (columnsAreFilledWith (image, 8, 82, 0, 28, clear));
}

//==============================================================================
namespace
{
// Every item is drawn with the shortcut text "Ctrl+Q" and no icon, so a test that finds nothing
// drawn also shows the shortcut is not drawn.
juce::Image drawMenuItem (glim::LookAndFeel_Fernhollow& lf, juce::Rectangle<int> area, bool separator,
                          bool active, bool highlighted, const juce::String& text,
                          const juce::Colour* textColour = nullptr, bool ticked = false, bool subMenu = false)
{
    auto image = blankImage (120, 40, juce::Colours::transparentBlack);
    juce::Graphics g (image);
    lf.drawPopupMenuItem (g, area, separator, active, highlighted, ticked, subMenu, text, "Ctrl+Q", nullptr,
                          textColour);
    return image;
}

/** The rows of the image that hold any drawn pixel. */
std::vector<int> drawnRows (const juce::Image& image)
{
    std::vector<int> rows;

    for (int y = 0; y < image.getHeight(); ++y)
        if (! columnsAreFilledWith (image, 0, image.getWidth(), y, y + 1, juce::Colours::transparentBlack))
            rows.push_back (y);

    return rows;
}
} // namespace

TEST (LookAndFeelMenu, SeparatorIsOneFaintLineAtTheRoundedMiddle)
{
    glim::LookAndFeel_Fernhollow lf;

    struct Case
    {
        int height;
        std::vector<int> rows;
    };

    // Halves round to even: 10 px puts the line at 4 like 9 px, 12 px at 6.
    const Case cases[] = { { 9, { 14 } },  { 10, { 14 } }, { 11, { 15 } },
                           { 12, { 16 } }, { 1, { 10 } },  { 0, {} } };

    for (const auto& c : cases)
    {
        const auto image = drawMenuItem (lf, { 20, 10, 80, c.height }, true, true, true, "ignored");
        EXPECT_EQ (drawnRows (image), c.rows) << c.height;

        if (c.rows.empty())
            continue;

        // The line runs from x 25 to 94, 5 px inside each end of the area from 20 to 100, in ink
        // at alpha 0x4c; x 24 and x 95 stay clear.
        const auto y = c.rows.front();
        expectColour (image, 25, y, ink.withAlpha ((juce::uint8) 0x4c), 1);
        expectColour (image, 94, y, ink.withAlpha ((juce::uint8) 0x4c), 1);
        expectColour (image, 24, y, juce::Colours::transparentBlack);
        expectColour (image, 95, y, juce::Colours::transparentBlack);
    }
}

// An inactive item must match the active drawing at half alpha, within 2, whether or not it is
// highlighted. Pixel (2, 7) lies inside the highlight fill's area, so it staying clear shows no
// highlight was drawn.
TEST (LookAndFeelMenu, InactiveItemIsHalfAlphaAndNeverHighlighted)
{
    glim::LookAndFeel_Fernhollow lf;
    const juce::Rectangle<int> area{ 0, 5, 120, 30 };

    const auto active = drawMenuItem (lf, area, false, true, false, "Launchpad S");

    for (const auto highlighted : { false, true })
    {
        const auto inactive = drawMenuItem (lf, area, false, false, highlighted, "Launchpad S");
        int maxDifference = 0;

        for (int y = 0; y < active.getHeight(); ++y)
            for (int x = 0; x < active.getWidth(); ++x)
            {
                const auto half = juce::roundToInt (active.getPixelAt (x, y).getAlpha() * 0.5f);
                maxDifference =
                    std::max (maxDifference, std::abs (inactive.getPixelAt (x, y).getAlpha() - half));
            }

        EXPECT_LE (maxDifference, 2) << "highlighted " << highlighted;
        expectColour (inactive, 2, 7, juce::Colours::transparentBlack);
    }

    EXPECT_GT (strongestPixel (active).getAlpha(), 200);
}

// The area covers x 0–119 and y 5–34. The highlight fills it inset by one pixel on every side,
// from (1, 6) to (118, 33), and the pixels just outside that stay clear.
TEST (LookAndFeelMenu, HighlightedItemFillsInsetRowAndUsesHighlightTextColour)
{
    glim::LookAndFeel_Fernhollow lf;
    const juce::Colour plum{ 0xff6a2c70 };
    lf.setColour (juce::PopupMenu::highlightedTextColourId, plum);

    const auto image = drawMenuItem (lf, { 0, 5, 120, 30 }, false, true, true, "W");

    expectColour (image, 1, 6, shade);
    expectColour (image, 118, 33, shade);
    expectColour (image, 0, 6, juce::Colours::transparentBlack);
    expectColour (image, 1, 5, juce::Colours::transparentBlack);
    expectColour (image, 119, 33, juce::Colours::transparentBlack);
    expectColour (image, 118, 34, juce::Colours::transparentBlack);

    // The text is the only thing that differs from the plain fill.
    bool sawPlum = false;
    for (int y = 6; y < 34; ++y)
        for (int x = 1; x < 119; ++x)
            sawPlum = sawPlum || image.getPixelAt (x, y) == plum;

    EXPECT_TRUE (sawPlum);
}

// A text colour passed to the call overrides the default. With empty text, a tick, a sub-menu and
// a shortcut still draw nothing. Long text is kept 9 px clear of each side.
TEST (LookAndFeelMenu, GivenTextColourWinsAndNoDecorationsAreDrawn)
{
    glim::LookAndFeel_Fernhollow lf;
    const juce::Colour teal{ 0xff127a80 };

    const auto coloured = drawMenuItem (lf, { 0, 5, 120, 30 }, false, true, false, "Item", &teal);
    EXPECT_TRUE (near (strongestPixel (coloured).withAlpha (1.0f), teal, 2));

    // A ticked item with a sub-menu and a shortcut but no text draws nothing at all.
    const auto bare = drawMenuItem (lf, { 0, 5, 120, 30 }, false, true, false, {}, nullptr, true, true);
    EXPECT_TRUE (drawnRows (bare).empty());

    // Text stays 9 px clear of both sides.
    const auto wide = drawMenuItem (lf, { 0, 5, 120, 30 }, false, true, false,
                                    "A very long device name that cannot possibly fit");
    EXPECT_TRUE (columnsAreFilledWith (wide, 0, 9, 0, 40, juce::Colours::transparentBlack));
    EXPECT_TRUE (columnsAreFilledWith (wide, 111, 120, 0, 40, juce::Colours::transparentBlack));
}

//==============================================================================
TEST (LookAndFeelComboBox, PaperBoxWithGreyOutlineAndDownArrow)
{
    glim::LookAndFeel_Fernhollow lf;
    juce::ComboBox box;
    Host host (lf, box, 200, 30);

    const auto image = render (host);
    expectColour (image, 100, 15, paper);
    expectColour (image, 0, 15, rule);
    expectColour (image, 199, 15, rule);
    expectColour (image, 100, 0, rule);
    expectColour (image, 100, 29, rule);

    // Arrow: from x 187 to 195 at its top, its tip at x 191 below the middle.
    expectColour (image, 191, 15, slate, 8);
    expectColour (image, 191, 12, paper);
    expectColour (image, 191, 19, paper);
    expectColour (image, 184, 14, paper);
}

TEST (LookAndFeelComboBox, TextLabelIsInsetAndInked)
{
    glim::LookAndFeel_Fernhollow lf;
    juce::ComboBox box;
    box.setColour (juce::ComboBox::textColourId, juce::Colour (0xff5a3e1b));
    box.setSize (160, 30);

    juce::Label label;
    lf.positionComboBoxText (box, label);

    // For a 160 by 30 box the label spans x 8 to 148, leaving 8 px on the left and 12 px on the
    // right, and is inset 1 px at top and bottom. It takes the regular face at 15 and the box's
    // textColourId.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (8, 1, 140, 28));
    EXPECT_EQ (faceOf (label.getFont()), "Inter Regular");
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 15.0f);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xff5a3e1b));
}

TEST (LookAndFeelComboBox, FocusedBoxOrItsTextFieldGetsTheDarkBorder)
{
    glim::LookAndFeel_Fernhollow lf;

    for (const auto editable : { false, true })
    {
        juce::ComboBox box;
        box.setEditableText (editable);
        Host host (lf, box, 200, 30);
        // The host is put on the desktop so it can take real keyboard focus; displays that give no
        // focus skip the test instead of failing.
        tolerateXErrors();
        host.addToDesktop (0);
        host.setVisible (true);

        box.grabKeyboardFocus();

        if (editable)
            box.showEditor();

        if (! box.hasKeyboardFocus (true))
        {
            host.removeFromDesktop();
            GTEST_SKIP() << "the display gives no keyboard focus";
        }

        // An editable box passes focus to its text field, yet its edge must still turn ink; once
        // focus leaves, the edge goes back to rule.
        EXPECT_EQ (box.hasKeyboardFocus (false), ! editable)
            << "the focus is in the text field when editable";
        expectColour (render (host), 0, 15, ink);

        box.giveAwayKeyboardFocus();
        expectColour (render (host), 0, 15, rule);
        host.removeFromDesktop();
    }
}

//==============================================================================
TEST (LookAndFeelSlider, HorizontalTrackFillAndThumbUseFixedColours)
{
    glim::LookAndFeel_Fernhollow lf;
    // The red and blue colours set on the slider are ignored by this style, which draws with fixed
    // palette colours.
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setColour (juce::Slider::trackColourId, juce::Colours::red);
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::blue);

    auto image = blankImage (240, 30, paper);
    {
        juce::Graphics g (image);
        // The track spans x 10 to 210 and its two rows, 14 and 15, sit at the middle of the 30 px
        // height. It is accent up to the thumb position 110 and rule after it.
        lf.drawLinearSlider (g, 10, 0, 200, 30, 110.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
    }

    // Track rows 14 and 15; filled up to the thumb, grey after it.
    for (const auto y : { 14, 15 })
    {
        expectColour (image, 50, y, accent);
        expectColour (image, 170, y, rule);
    }

    expectColour (image, 50, 13, paper);
    expectColour (image, 50, 16, paper);
    expectColour (image, 5, 15, paper);
    expectColour (image, 215, 15, paper);

    // A disc of 10 px around (110, 15).
    expectColour (image, 110, 15, ink);
    expectColour (image, 110, 11, ink);
    expectColour (image, 110, 18, ink);
    expectColour (image, 110, 9, paper);
    expectColour (image, 110, 21, paper);
}

// With the thumb at the start position 10, no accent is drawn; the track is rule throughout and
// the thumb sits at x 10.
TEST (LookAndFeelSlider, ThumbAtTheStartLeavesNoFill)
{
    glim::LookAndFeel_Fernhollow lf;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);

    auto image = blankImage (240, 30, paper);
    {
        juce::Graphics g (image);
        lf.drawLinearSlider (g, 10, 0, 200, 30, 10.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
    }

    expectColour (image, 30, 14, rule);
    expectColour (image, 200, 15, rule);
    expectColour (image, 10, 15, ink);
}

// Sliders that are not horizontal must look exactly like the base look and feel, once the base has
// been given the same colours. The non-blank check keeps two empty images from passing as equal.
TEST (LookAndFeelSlider, OtherStylesAreDrawnByTheBaseLook)
{
    // The base look given the same colours must draw the very same picture.
    glim::LookAndFeel_Fernhollow lf;
    juce::LookAndFeel_V4 base;

    const int ids[] = { juce::Slider::backgroundColourId,
                        juce::Slider::trackColourId,
                        juce::Slider::thumbColourId,
                        juce::Slider::rotarySliderFillColourId,
                        juce::Slider::rotarySliderOutlineColourId,
                        juce::ResizableWindow::backgroundColourId };

    for (const auto id : ids)
        base.setColour (id, lf.findColour (id));

    for (const auto style : { juce::Slider::LinearVertical, juce::Slider::Rotary })
    {
        juce::Slider mine (style, juce::Slider::NoTextBox);
        juce::Slider theirs (style, juce::Slider::NoTextBox);

        for (auto* s : { &mine, &theirs })
        {
            s->setRange (0.0, 10.0);
            s->setValue (6.0);
        }

        Host a (lf, mine, 60, 160);
        Host b (base, theirs, 60, 160);
        const auto imageA = render (a);
        const auto imageB = render (b);

        const auto differing = differingPixels (imageA, imageB);

        EXPECT_EQ (differing, 0) << "style " << static_cast<int> (style);
        EXPECT_FALSE (columnsAreFilledWith (imageA, 0, 60, 0, 160, juce::Colours::transparentBlack));
    }
}

// This look and feel is given min and max positions of 40 and 120, while the base gets 0 and 0. An
// identical picture shows these styles are handed on with both positions set to zero.
TEST (LookAndFeelSlider, OtherLinearStylesGoToTheBaseWithoutMinAndMaxPositions)
{
    glim::LookAndFeel_Fernhollow lf;
    juce::LookAndFeel_V4 base;

    for (const auto style :
         { juce::Slider::LinearVertical, juce::Slider::LinearBar, juce::Slider::TwoValueHorizontal })
    {
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setSize (160, 60);

        auto mine = blankImage (160, 60, paper);
        auto theirs = blankImage (160, 60, paper);
        {
            juce::Graphics g (mine);
            lf.drawLinearSlider (g, 10, 10, 140, 40, 90.0f, 40.0f, 120.0f, style, slider);
        }
        {
            juce::Graphics g (theirs);
            base.drawLinearSlider (g, 10, 10, 140, 40, 90.0f, 0.0f, 0.0f, style, slider);
        }

        const auto differing = differingPixels (mine, theirs);

        EXPECT_EQ (differing, 0) << "style " << static_cast<int> (style);
        EXPECT_FALSE (columnsAreFilledWith (mine, 0, 160, 0, 60, paper));
    }
}
