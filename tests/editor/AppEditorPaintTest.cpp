/*
 * Renders the editor to an image and checks chosen pixels against the shared palette (paper, ink,
 * rule, accent, linkBlue) and the local unlit colour. The pad probes use a fixed grid worked out
 * for the default 640 x 445 size, so they hold only at that size. Tests that resize check only
 * whether anything is drawn. DAW pictures reach the editor through the fixture's dawFrame, and
 * audio levels are written straight into the processor's meter. Caption weights are checked by
 * redrawing each label with a look that forces a given Inter weight and comparing the images pixel
 * for pixel.
 */
#include "EditorTestSupport.h"

using namespace editor_test;
using namespace glim::testing_support;

namespace
{
// The colour a pad shows when not lit; the code table below expects it for codes 12 and 0.
const juce::Colour unlit (0xff2a2a26);

// The picture at 640 x 445: pads from (268, 93) on a 37-pixel pitch.
constexpr int originX = 268, originY = 93, cell = 37;

// The middle pixel of a pad's cell, with row 0 at the top; e.g. row 2, column 3 gives (268 + 111 +
// 18, 93 + 74 + 18) = (397, 185).
juce::Point<int> padCentre (int row, int column)
{
    return { originX + column * cell + cell / 2, originY + row * cell + cell / 2 };
}

juce::Colour padPixel (const juce::Image& image, int row, int column)
{
    const auto p = padCentre (row, column);
    return image.getPixelAt (p.x, p.y);
}

/** Like near, but whatever the alpha. */
bool isNear (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    // Both colours are made opaque first, so only the RGB channels are compared, each within the
    // tolerance.
    return near (a.withAlpha (1.0f), b.withAlpha (1.0f), tolerance);
}

// Counts the pixels of the area that match, scanning from its top-left up to but not including its
// right and bottom edges; an empty area gives 0.
int countPixels (const juce::Image& image, juce::Rectangle<int> area,
                 std::function<bool (juce::Colour)> matches)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += matches (image.getPixelAt (x, y)) ? 1 : 0;

    return count;
}

// A whole frame of code 12, which the code table expects to show as unlit; tests overwrite the
// pads they need.
std::array<uint8_t, 64> allOff()
{
    std::array<uint8_t, 64> frame;
    frame.fill (12);
    return frame;
}
} // namespace

TEST (AppEditorPaint, PadColourOfEachCode)
{
    struct Case
    {
        uint8_t code;
        juce::Colour colour;
    };

    // Each code must show exactly this colour at its pad centre, within a tolerance of 1 per
    // channel.
    const Case cases[] = {
        { 15, juce::Colour (0xffff0000) },
        { 60, juce::Colour (0xff00ff00) },
        { 63, juce::Colour (0xffffff00) },
        { 47, juce::Colour (0xffffaa00) },
        { 62, juce::Colour (0xffaaff00) },
        { 13, juce::Colour (0xff550000) },
        { 28, juce::Colour (0xff005500) },
        { 12, unlit },
        { 0, unlit },
    };

    EditorFixture f;
    f.setParameter (glim::ParamIds::mode, 1);
    auto frame = allOff();

    for (size_t i = 0; i < std::size (cases); ++i)
        frame[i * 7] = cases[i].code; // spread over the grid, no two neighbours

    f.dawFrame = frame;
    const auto image = render (f.makeEditor());

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto p = padCentre ((int) (i * 7) / 8, (int) (i * 7) % 8);
        SCOPED_TRACE ("code " + std::to_string (cases[i].code));
        expectColour (image, p.x, p.y, cases[i].colour, 1);
    }
}

TEST (AppEditorPaint, OnlyLitPadsGlow)
{
    EditorFixture f;
    f.setParameter (glim::ParamIds::mode, 1);
    auto frame = allOff();
    // Pad (2, 2) is lit; (5, 6) gets code 0, which the code table shows as unlit.
    frame[2 * 8 + 2] = 60;
    frame[5 * 8 + 6] = 0; // not a lit colour either
    f.dawFrame = frame;
    const auto image = render (f.makeEditor());

    // The plate shows between the pads; a glow tints it around a lit pad only.
    const auto litGap = image.getPixelAt (originX + 2 * cell, padCentre (2, 2).y);
    // x = originX + 2 * cell is the ink column just left of pad (2, 2), so any extra green there
    // comes from its glow.
    EXPECT_GT (litGap.getGreen(), ink.getGreen() + 20) << litGap.toDisplayString (true);

    // Gaps beside the code-0 pad, beside its neighbour and at the far corner must stay plain ink,
    // both left of and above each pad.
    for (const auto& [row, column] : { std::pair{ 5, 5 }, std::pair{ 5, 6 }, std::pair{ 0, 0 } })
    {
        SCOPED_TRACE ("pad " + std::to_string (row) + "," + std::to_string (column));
        expectColour (image, originX + column * cell, padCentre (row, column).y, ink);
        expectColour (image, padCentre (row, column).x, originY + row * cell, ink);
    }
}

TEST (AppEditorPaint, PlateAndPadsSitOnTheCellGrid)
{
    EditorFixture f;
    const auto image = render (f.makeEditor());
    const auto y = padCentre (3, 0).y;

    // Plate (266, 91, 300, 300); pads 35 pixels wide every 37 pixels from x 269.
    expectColour (image, 265, y, paper);
    expectColour (image, 266, y, ink);
    expectColour (image, 565, y, ink);
    expectColour (image, 566, y, paper);

    for (int c = 0; c < 8; ++c)
    {
        SCOPED_TRACE ("column " + std::to_string (c));
        expectColour (image, originX + c * cell, y, ink);
        expectColour (image, originX + c * cell + 1, y, unlit);
        expectColour (image, originX + c * cell + 35, y, unlit);
        expectColour (image, originX + c * cell + 36, y, ink);
    }

    // The same check along a column: the plate's top edge at 91, the first pad row from 94 and the
    // bottom edge ending at 390.
    const auto x = padCentre (0, 4).x;
    expectColour (image, x, 90, paper);
    expectColour (image, x, 91, ink);
    expectColour (image, x, 94, unlit);
    expectColour (image, x, 390, ink);
    expectColour (image, x, 391, paper);
}

TEST (AppEditorPaint, AudioStylesPlaceTheChannelsAndNeverRotate)
{
    struct Case
    {
        const char* what;
        int style;
        float level0, level1;
        std::vector<int> litColumns;
    };

    // Each case lists the columns whose bottom pad should be green; every other column's bottom
    // pad and every top pad must stay unlit.
    const Case cases[] = {
        { "Left, silence", 0, 0.0f, 0.0f, {} },
        { "Left, channel 0", 0, 1.0f, 0.0f, { 0 } },
        { "Left, channel 1", 0, 0.0f, 1.0f, { 1 } },
        { "Center, channel 0", 1, 1.0f, 0.0f, { 3 } },
        { "Right, channel 1", 2, 0.0f, 1.0f, { 7 } },
        { "Wide, channel 0", 3, 1.0f, 0.0f, { 0, 1, 2, 3 } },
        { "Wide, channel 1", 3, 0.0f, 1.0f, { 4, 5, 6, 7 } },
    };

    for (const auto& c : cases)
    {
        EditorFixture f;
        f.setParameter (glim::ParamIds::meterStyle, c.style);
        f.setParameter (glim::ParamIds::orientation, 2); // left to right on the device only
        f.processor.getMeter().channels[0].level = c.level0;
        f.processor.getMeter().channels[1].level = c.level1;
        // Row 0 stays dark even at full scale, so the top-row checks below hold for every case.
        ASSERT_EQ (f.processor.getMeter().renderColumn (0)[0], 12)
            << "a full-scale level leaves the top LED dark";

        const auto image = render (f.makeEditor());

        for (int column = 0; column < 8; ++column)
        {
            const auto lit =
                std::find (c.litColumns.begin(), c.litColumns.end(), column) != c.litColumns.end();
            SCOPED_TRACE (std::string (c.what) + ", column " + std::to_string (column));
            // Row 7 is the bottom row in the picture; the orientation set above must not move the
            // lit column or turn it into a row.
            expectColour (image, padCentre (7, column).x, padCentre (7, column).y,
                          lit ? juce::Colour (0xff00ff00) : unlit, 1);
            expectColour (image, padCentre (0, column).x, padCentre (0, column).y, unlit, 1);
        }
    }
}

TEST (AppEditorPaint, ButterflyShowsTheTrailFrameUnrotated)
{
    EditorFixture f;
    f.setParameter (glim::ParamIds::meterStyle, glim::MeterStyle::butterfly);
    f.setParameter (glim::ParamIds::orientation, 3);
    f.processor.getMeter().channels[0].level = 1.0f;
    f.processor.getMeter().channels[1].level = 0.3f;
    f.processor.getTrail().setColumn (0, 1, { 12, 12, 12, 12, 47, 47, 60, 60 });
    f.processor.getTrail().setColumn (1, 2, { 12, 12, 12, 12, 12, 13, 13, 13 });

    glim::LedFrame expected;
    // The reference frame is rendered by the trail itself from the same meter, with the arguments
    // 0 and false.
    f.processor.getTrail().render (expected, f.processor.getMeter(), 0, false);
    // Guards against a nearly empty frame, which would let both pictures match while showing
    // almost nothing.
    ASSERT_GT (std::count_if (expected.begin(), expected.end(), [] (uint8_t k) { return (k & 0x33) != 0; }),
               4);

    auto& editor = f.makeEditor();
    const auto butterfly = render (editor);

    // The same frame shown as a DAW frame is the reference picture.
    f.dawFrame = expected;
    // The same editor switches to DAW mode showing the trail's own frame, so the two renders
    // differ only in how the frame reached the picture.
    f.setParameter (glim::ParamIds::mode, 1);
    const auto reference = render (editor);

    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            EXPECT_EQ (padPixel (butterfly, row, column), padPixel (reference, row, column))
                << "pad " << row << "," << column;
}

TEST (AppEditorPaint, OrientationSelectorMarksTheChosenGroup)
{
    // Group order top, right, bottom, left; the value each selects.
    const int groupValue[] = { 0, 3, 1, 2 };

    for (int chosen = 0; chosen < 4; ++chosen)
    {
        EditorFixture f;
        f.setParameter (glim::ParamIds::orientation, chosen);
        auto& editor = f.makeEditor();
        const auto image = render (editor);

        for (int group = 0; group < 4; ++group)
        {
            const auto area = f.access->orientationArea (group);
            const auto horizontal = area.getWidth() > area.getHeight();
            // The first arrow sits 1.5 cells back from the group centre along its long side; e.g.
            // group 0, centred at (342, 73), puts it at (286.5, 73).
            const auto first = area.getCentre()
                               - (horizontal ? juce::Point<float> (1.5f * cell, 0.0f)
                                             : juce::Point<float> (0.0f, 1.5f * cell));
            const auto isChosen = groupValue[group] == chosen;

            SCOPED_TRACE ("orientation " + std::to_string (chosen) + ", group " + std::to_string (group));
            // Beside the first arrow, inside its circle; then the middle of the arrow itself.
            expectColour (image, (int) first.x + 10, (int) first.y + 10, isChosen ? accent : paper, 1);
            expectColour (image, (int) first.x, (int) first.y, isChosen ? paper : rule, 1);
        }
    }
}

TEST (AppEditorPaint, NoPictureWhenItsAreaIsTooSmall)
{
    struct Case
    {
        int width, height;
        bool drawn;
    };

    // The picture appears from 352 wide and 157 high; one pixel less in either direction and
    // nothing is drawn.
    const Case cases[] = {
        { 640, 445, true },  { 352, 445, true }, { 351, 445, false },
        { 283, 445, false }, { 640, 157, true }, { 640, 156, false },
    };

    for (const auto& c : cases)
    {
        EditorFixture f;
        auto& editor = f.makeEditor();
        editor.setSize (c.width, c.height);
        const auto image = render (editor);

        // Only the part right of the column rule at x 192 and below the tab rule at y 36 is
        // counted, and any pixel other than paper counts as drawn.
        const auto drawnPixels = countPixels (image, { 193, 37, c.width - 193, c.height - 37 },
                                              [] (juce::Colour p) { return p != paper; });
        EXPECT_EQ (drawnPixels > 0, c.drawn) << c.width << " x " << c.height;
    }
}

TEST (AppEditorPaint, WarningsHighlightKeyWordsAndUnderlineTheLink)
{
    EditorFixture f;
    f.setParameter (glim::ParamIds::mode, 1);
    auto& editor = f.makeEditor();
    editor.timerCallback();
    const auto image = render (editor);

    const auto warnings = f.access->warningArea();
    const auto linkArea = f.access->moreHelpArea().getSmallestIntegerContainer();
    // A tolerance of 12 lets anti-aliased text edges count toward each colour.
    const auto isAccent = [] (juce::Colour p) { return isNear (p, accent, 12); };
    const auto isLink = [] (juce::Colour p) { return isNear (p, linkBlue, 12); };
    const auto isInk = [] (juce::Colour p) { return isNear (p, ink, 12); };

    EXPECT_GT (countPixels (image, warnings, isAccent), 20) << "LAUNCHPAD, MCU METER, VIRTUAL MIDI PORT";
    EXPECT_GT (countPixels (image, warnings, isInk), 20);
    EXPECT_GT (countPixels (image, linkArea, isLink), 20);
    // With the link's height plus 2 trimmed off the bottom, no link blue may remain, so the blue
    // shows only in the link.
    EXPECT_EQ (countPixels (image, warnings.withTrimmedBottom (linkArea.getHeight() + 2), isLink), 0);

    // Audio Meter mode draws no warnings in the free part of the column.
    f.setParameter (glim::ParamIds::mode, 0);
    editor.timerCallback();
    const auto audio = render (editor);
    // A band just below the column's top controls, where the DAW warnings would start, must hold
    // no ink.
    EXPECT_EQ (countPixels (audio, { 14, 160, 164, 25 }, isInk), 0);
    EXPECT_EQ (countPixels (audio, { 0, 37, 192, 408 }, isLink), 0);
}

TEST (AppEditorPaint, TitleAndTabRules)
{
    struct Case
    {
        int mode;
        juce::Colour leftEdgeOfAudioTab, underAudioTab, underDawTab;
    };

    // The selected tab has no rule under it and the other tab keeps its rule; the audio tab's left
    // edge shows a rule only while the audio tab is selected.
    const Case cases[] = { { 0, rule, paper, rule }, { 1, paper, rule, paper } };

    for (const auto& c : cases)
    {
        EditorFixture f;
        f.setParameter (glim::ParamIds::mode, c.mode);
        auto& editor = f.makeEditor();
        editor.timerCallback();
        const auto image = render (editor);

        SCOPED_TRACE ("mode " + std::to_string (c.mode));
        expectColour (image, 416, 18, rule); // between the tabs
        expectColour (image, 192, 18, c.leftEdgeOfAudioTab);
        // The title's underline at y 36 is the same in both modes.
        expectColour (image, 100, 36, rule);
        expectColour (image, 300, 36, c.underAudioTab);
        expectColour (image, 500, 36, c.underDawTab);
        expectColour (image, 192, 200, rule); // the column rule

        // A green backslash before the dark name.
        const auto title = juce::Rectangle<int> (0, 0, 192, 36);
        EXPECT_GT (countPixels (image, title, [] (juce::Colour p) { return isNear (p, accent, 20); }), 10);
        EXPECT_GT (countPixels (image, title, [] (juce::Colour p) { return isNear (p, ink, 20); }), 50);
    }
}

namespace
{
/** The look with the label font's face forced, to draw a caption as it would look in that face. */
class LabelFaceLook : public glim::LookAndFeel_Fernhollow
{
public:
    // The weight is given to getTextFont whenever a label asks for its font.
    explicit LabelFaceLook (int weightToUse)
        : weight (weightToUse)
    {
    }

    juce::Font getLabelFont (juce::Label& label) override
    {
        // Keeps the label's height and extra kerning and changes only the face weight, so any
        // pixel difference comes from the weight alone.
        return getTextFont (label.getFont().getHeight(), weight)
            .withExtraKerningFactor (label.getFont().getExtraKerningFactor());
    }

private:
    int weight;
};

/** A caption's pixels: the label drawn alone on the paper. */
juce::Image captionImage (juce::Label& label)
{
    // fillAll covers the whole image with paper, so it needs no clearing first.
    juce::Image image (juce::Image::ARGB, label.getWidth(), label.getHeight(), false);
    juce::Graphics g (image);
    g.fillAll (paper);
    // The label is painted alone, without its parent, so the caption's pixels are compared without
    // anything behind them.
    label.paintEntireComponent (g, true);
    return image;
}

/** The same caption drawn in a given weight of Inter. */
juce::Image captionInWeight (const juce::Label& shown, int weight)
{
    LabelFaceLook look (weight);
    // The copy takes the shown label's text, font, justification, text colour and size, so the
    // forced face is the only thing that differs.
    juce::Label copy;
    copy.setLookAndFeel (&look);
    copy.setText (shown.getText(), juce::dontSendNotification);
    copy.setFont (shown.getFont());
    copy.setJustificationType (shown.getJustificationType());
    copy.setColour (juce::Label::textColourId, shown.findColour (juce::Label::textColourId));
    copy.setSize (shown.getWidth(), shown.getHeight());
    auto image = captionImage (copy);
    // Detaches the copy from the local look before both go out of scope.
    copy.setLookAndFeel (nullptr);
    return image;
}

} // namespace

TEST (AppEditorPaint, SectionCaptionsAreDrawnInInterMedium)
{
    for (const auto mode : { 0, 1 })
    {
        EditorFixture f;
        f.setParameter (glim::ParamIds::mode, mode);
        auto& editor = f.makeEditor();
        editor.timerCallback();
        auto& a = *f.access;

        // The launchpad caption shows in both modes; the others depend on the mode.
        std::vector<juce::Label*> captions{ &a.launchpadLabel() };

        if (mode == 0)
        {
            captions.push_back (&a.styleLabel());
            captions.push_back (&a.boostLabel());
        }
        else
        {
            captions.push_back (&a.portLabel());
        }

        for (auto* caption : captions)
        {
            SCOPED_TRACE (caption->getText().toStdString());
            const auto shown = captionImage (*caption);
            const auto medium = captionInWeight (*caption, 500);
            const auto regular = captionInWeight (*caption, 400);

            // If weights 500 and 400 drew the same pixels, the two checks below could not tell the
            // faces apart, so the test stops here.
            ASSERT_FALSE (sameImages (medium, regular)) << "the two faces must be told apart";
            EXPECT_TRUE (sameImages (shown, medium)) << "drawn in Inter Medium";
            EXPECT_FALSE (sameImages (shown, regular)) << "not in Inter Regular";
        }
    }
}
