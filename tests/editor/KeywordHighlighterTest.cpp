/*
 * Tests appendHighlighted, which appends text to an AttributedString as runs: occurrences of the
 * key words get the highlight font and colour, and the rest of the text gets the normal ones. Each
 * case first puts a red "lead " attribute in the string, to show the call appends rather than
 * replaces. The test then reads attributes from index 1 onward back as TextRun values and compares
 * them with the expected split.
 */
#include "editor/KeywordHighlighter.h"

#include <gtest/gtest.h>

namespace
{
// Equality compares the text and the style flag, so a correct split with the wrong styling still
// fails.
struct TextRun
{
    juce::String text;
    bool highlighted;

    bool operator== (const TextRun& other) const
    {
        return text == other.text && highlighted == other.highlighted;
    }
};

// Highlighted runs print in square brackets and plain runs in angle brackets, so a failure message
// shows where each run starts and which style it has.
std::ostream& operator<< (std::ostream& out, const TextRun& run)
{
    return out << (run.highlighted ? "[" : "<") << run.text << (run.highlighted ? "]" : ">");
}

const juce::Colour normalColour (0xff1a1a18);
const juce::Colour highlightColour (0xff1a6e4a);
} // namespace

TEST (KeywordRule, SplitsTextIntoPlainAndKeyWordRuns)
{
    const auto open = juce::String::charToString ((juce::juce_wchar) 0x201c);
    const auto close = juce::String::charToString ((juce::juce_wchar) 0x201d);

    struct Case
    {
        juce::String text;
        std::vector<TextRun> runs;
    };

    // Matching is case-sensitive and needs the whole phrase, so lower-case or mixed-case forms,
    // and a phrase whose last word is not in upper case, stay plain. Two matches side by side end
    // up as one attribute.
    const Case cases[] = {
        { "", {} },
        { "no key words here", { { "no key words here", false } } },
        { "LAUNCHPAD", { { "LAUNCHPAD", true } } },
        { "LAUNCHPADS are many", { { "LAUNCHPAD", true }, { "S are many", false } } },
        { "the launchpad and the Launchpad", { { "the launchpad and the Launchpad", false } } },
        { "MCU METER mode requires a VIRTUAL MIDI PORT.",
          { { "MCU METER", true },
            { " mode requires a ", false },
            { "VIRTUAL MIDI PORT", true },
            { ".", false } } },
        { "LAUNCHPADLAUNCHPAD", { { "LAUNCHPADLAUNCHPAD", true } } }, // adjacent runs of one style merge
        { "VIRTUAL MIDI port", { { "VIRTUAL MIDI port", false } } },
        // Positions count characters: text after multi-byte quotes still splits in the right place.
        { open + "None" + close + " LAUNCHPAD" + close,
          { { open + "None" + close + " ", false }, { "LAUNCHPAD", true }, { close, false } } },
    };

    juce::Font normalFont (juce::FontOptions().withHeight (18.0f));
    juce::Font highlightFont (juce::FontOptions().withHeight (18.0f).withStyle ("Bold"));

    for (const auto& c : cases)
    {
        juce::AttributedString target;
        target.append ("lead ", normalFont, juce::Colours::red); // appended to, not replaced
        glim::appendHighlighted (target, c.text, normalFont, highlightFont, normalColour, highlightColour);

        std::vector<TextRun> runs;
        const auto whole = target.getText();

        // Attribute 0 is the red lead and is skipped. A run counts as highlighted by its colour,
        // and its font must then agree with that choice.
        for (int i = 1; i < target.getNumAttributes(); ++i)
        {
            const auto& attribute = target.getAttribute (i);
            const auto highlighted = attribute.colour == highlightColour;
            EXPECT_EQ (attribute.font, highlighted ? highlightFont : normalFont);
            EXPECT_EQ (attribute.colour, highlighted ? highlightColour : normalColour);
            // substring takes character indexes, so in the case with curly quotes the attribute
            // ranges must count characters, not UTF-8 bytes.
            runs.push_back (
                { whole.substring (attribute.range.getStart(), attribute.range.getEnd()), highlighted });
        }

        EXPECT_EQ (runs, c.runs) << c.text;
        EXPECT_EQ (whole, "lead " + c.text);
    }
}
