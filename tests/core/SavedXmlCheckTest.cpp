/*
 * Tests SavedXmlCheck, a screen run on saved XML before parsing that either accepts the text,
 * handing it back unchanged through getText, or reports a problem and gives empty text. ofText
 * checks text alone, ofFile also limits how far into the file the root start tag may end, and
 * ofStateBlock first unwraps a magic-and-length header like the state block tests do.
 * Parameterised suites pair each input with a substring expected in the problem. Two further tests
 * check that what JUCE writes passes and that randomly damaged files which pass can be handed to
 * juce::XmlDocument.
 */
#include "core/SavedXmlCheck.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{
using glim::SavedXmlCheck;

// A main settings file as JUCE's PropertiesFile writes it, with a device setup and a state.
const std::string goodSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
    "  <VALUE name=\"audioSetup\">\n"
    "    <DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"\" audioInputDeviceName=\"Mic &amp; "
    "Line\"\n"
    "                 audioDeviceRate=\"44100.0\" audioDeviceInChans=\"11\"/>\n"
    "  </VALUE>\n"
    "  <VALUE name=\"shouldMuteInput\" val=\"0\"/>\n"
    "  <VALUE name=\"mcuPortName\" val=\"Port &#8594; &#x2192; &lt;1&gt; &quot;a&quot; &apos;b&apos;\"/>\n"
    "  <VALUE name=\"filterState\" "
    "val=\"VkMyIUUBAAA8P3htbCB2ZXJzaW9uPSIxLjAiIGVuY29kaW5nPSJVVEYtOCI/Pg==\"/>\n"
    "</PROPERTIES>\n";

// Builds depth opening <a> tags and then as many closing ones, so nested (2) gives <a><a></a></a>
// and the innermost element sits at the given depth.
std::string nested (int depth)
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<a>";

    for (int i = 0; i < depth; ++i)
        text += "</a>";

    return text;
}

// Writes the magic and the length low byte first, then the text, then a zero byte unless withZero
// is false; the length is written as given, so it can disagree with the text.
std::vector<unsigned char> stateBlock (const std::string& text, std::uint32_t length, bool withZero = true,
                                       std::uint32_t magic = SavedXmlCheck::stateBlockMagic)
{
    std::vector<unsigned char> block;

    for (const auto value : { magic, length })
        for (int shift = 0; shift < 32; shift += 8)
            block.push_back ((unsigned char) (value >> shift));

    block.insert (block.end(), text.begin(), text.end());

    if (withZero)
        block.push_back (0);

    return block;
}

// One input for the text suite; its name also becomes the generated test name, so it must be a
// valid gtest identifier.
struct TextCase
{
    const char* name;
    std::string text;
    const char* problem; // a part of the expected problem, or nullptr when valid
    bool asFile = false; // checked as a file's contents (ofFile) rather than as text (ofText)
};

// Lets gtest print a case by its name instead of its text, which for too_large exceeds maxBytes.
void PrintTo (const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavedXmlTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P (SavedXmlTextTest, FindsTheProblem)
{
    const auto& c = GetParam();
    // asFile picks the entry point: ofFile applies the root-tag-within-8192-bytes rule and ofText
    // does not, as long_root_tag_as_text passing shows.
    const auto check = c.asFile ? SavedXmlCheck::ofFile (c.text) : SavedXmlCheck::ofText (c.text);

    if (c.problem == nullptr)
    {
        EXPECT_TRUE (check.isValid()) << check.getProblem();
        // A valid check hands the text back byte for byte.
        EXPECT_EQ (check.getText(), c.text);
    }
    else
    {
        EXPECT_FALSE (check.isValid());
        // Only a substring is matched, so problems may carry extra detail such as byte positions
        // or limits.
        EXPECT_NE (check.getProblem().find (c.problem), std::string::npos) << check.getProblem();
        EXPECT_TRUE (check.getText().empty());
    }
}

// Takes the text by value, so the caller's string stays as it was and the copy gets the bytes
// inserted before offset at.
std::string withByteAt (std::string text, std::size_t at, const std::string& bytes)
{
    return text.insert (at, bytes);
}

// find gives the offset of the v in val="0", and 5 skips val=" to land on the 0, so an insertion
// there puts a stray byte inside the attribute value.
const auto valuePosition = goodSettings.find ("val=\"0\"") + 5;

const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

/** A settings file whose root start tag, <PROPERTIES a="...">, ends at byte `end` (its '>' is
    the byte before), the value padded with `fill` and ending in `last`. */
std::string rootTagEndingAt (std::size_t end, const std::string& last = "x")
{
    const std::string open = declaration + "<PROPERTIES a=\"";
    // The 2 counts the closing quote and the '>': for end 8192 and last "x", open, padding, last
    // and those two bytes total exactly 8192, so '>' is at offset 8191.
    const auto padding = end - open.size() - last.size() - 2;
    return open + std::string (padding, 'x') + last + "\">\n  <VALUE name=\"v\" val=\"1\"/>\n</PROPERTIES>\n";
}

/** A settings file whose root element follows a comment of `bytes` bytes. */
std::string commentBeforeRoot (std::size_t bytes)
{
    // The 7 is the length of <!-- and --> together, so the comment takes exactly bytes bytes; with
    // bytes = 8192 - declaration.size() - 14, adding the newline and the 13 bytes of <PROPERTIES/>
    // makes 8192 bytes in all, and a byte order mark in front pushes the tag three bytes past.
    return declaration + "<!--" + std::string (bytes - 7, 'x') + "-->\n<PROPERTIES/>\n";
}

// "<" as JUCE's decoder reads an overlong four-byte sequence.
const std::string hiddenLess = "\xf0\x80\x80\xbc";

// A nullptr problem means the input must pass and come back unchanged. Byte positions count from
// zero: overlong_four_bytes fails at 6, the length of <a v=", and the hiding-markup case fails at
// 28, the 12 bytes of <PROPERTIES> plus the 16 of <VALUE name="v">. The last argument turns each
// name into the test name.
INSTANTIATE_TEST_SUITE_P (
    Inputs, SavedXmlTextTest,
    ::testing::Values (
        TextCase{ "settings_as_written", goodSettings, nullptr },
        TextCase{ "byte_order_mark", "\xef\xbb\xbf<a/>", nullptr },
        TextCase{ "comment_pi_cdata", "<?xml?><!-- <a> --><a><![CDATA[<b><c>]]></a>", nullptr },
        TextCase{ "pi_inside_document", "<?xml?><a><?xml version=\"1.0\"?>></a>",
                  "a processing instruction inside the document" },
        TextCase{ "four_byte_character", "<a v=\"\xf0\x9f\x8e\x9b\"/>", nullptr },
        TextCase{ "deepest_allowed", nested (SavedXmlCheck::maxDepth), nullptr },
        TextCase{ "quoted_markup", "<a v='<b>' w=\"/>\"><c/></a>", nullptr },
        TextCase{ "empty", "", "no content" }, TextCase{ "no_element", "just text", "no element" },
        TextCase{ "too_large", "<a>" + std::string (SavedXmlCheck::maxBytes, ' ') + "</a>", "larger than" },
        TextCase{ "lone_continuation_byte", withByteAt (goodSettings, valuePosition, "\x80"),
                  "invalid UTF-8 at byte" },
        TextCase{ "invalid_bytes_run", "<a>" + std::string (300, '\xff') + "</a>",
                  "invalid UTF-8 at byte 3" },
        TextCase{ "cut_character_at_end", "<a/>\xe2\x86", "invalid UTF-8 at byte 4" },
        TextCase{ "lead_byte_before_ascii", "<a v=\"\xc3\"/>", "invalid UTF-8" },
        TextCase{ "overlong_slash", "<a v=\"\xc0\xaf\"/>", "invalid UTF-8" },
        TextCase{ "overlong_three_bytes", "<a v=\"\xe0\x80\xaf\"/>", "invalid UTF-8" },
        TextCase{ "overlong_four_bytes", "<a v=\"" + hiddenLess + "\"/>", "invalid UTF-8 at byte 6" },
        // Text to the check, elements to JUCE's parser: text then an element with children, on
        // which JUCE's writer crashes when PropertiesFile loads the value.
        TextCase{ "overlong_four_bytes_hiding_markup",
                  "<PROPERTIES><VALUE name=\"v\">" + hiddenLess + "x>t" + hiddenLess + "y>" + hiddenLess
                      + "z/>" + hiddenLess + "/y>" + hiddenLess + "/x></VALUE></PROPERTIES>",
                  "invalid UTF-8 at byte 28" },
        TextCase{ "surrogate", "<a v=\"\xed\xa0\x80\"/>", "invalid UTF-8" },
        TextCase{ "past_u10ffff", "<a v=\"\xf4\x90\x80\x80\"/>", "invalid UTF-8" },
        TextCase{ "zero_byte", std::string ("<a>\0</a>", 8), "a zero byte at byte 3" },
        TextCase{ "too_deep", nested (SavedXmlCheck::maxDepth + 1), "nested deeper than 256" },
        TextCase{ "deep_without_closing", nested (40000).substr (0, 120000), "nested deeper" },
        TextCase{ "doctype", "<!DOCTYPE a [<!ENTITY e SYSTEM \"/etc/passwd\">]><a>&e;</a>",
                  "document type declaration" },
        TextCase{ "unknown_entity", "<a>&e;</a>", "unknown entity" },
        TextCase{ "bare_ampersand", "<a v=\"x & y\"/>", "unknown entity" },
        TextCase{ "hex_reference_at_end", "<a>&#x", "malformed character reference" },
        TextCase{ "hex_reference_eats_quote", "<a v=\"&#x\"/><b>", "malformed character reference" },
        TextCase{ "reference_to_zero", "<a>&#0;</a>", "malformed character reference" },
        TextCase{ "reference_to_surrogate", "<a>&#xd800;</a>", "malformed character reference" },
        TextCase{ "reference_too_large", "<a>&#x110000;</a>", "malformed character reference" },
        TextCase{ "reference_without_digits", "<a>&#;</a>", "malformed character reference" },
        TextCase{ "reference_too_long", "<a>&#000000065;</a>", "malformed character reference" },
        TextCase{ "less_than_in_tag", "<a <!-- > --> >", "a '<' inside a tag" },
        TextCase{ "unterminated_quote", "<a v=\"1/></a>", "an unterminated quoted value" },
        TextCase{ "unterminated_tag", "<a v=\"1\"", "an unterminated tag" },
        TextCase{ "unterminated_open_tag", "<a", "an unterminated tag" },
        TextCase{ "unterminated_comment", "<a><!-- </a>", "an unterminated comment" },
        TextCase{ "unterminated_cdata", "<a><![CDATA[ </a>", "an unterminated CDATA section" },
        TextCase{ "unterminated_pi", "<? <a/>", "an unterminated processing instruction" },
        TextCase{ "unterminated_closing_tag", "<a></a", "an unterminated closing tag" },
        TextCase{ "closing_without_opening", "</a><a/>", "a closing tag without an opening tag" },
        TextCase{ "element_left_open", "<a><b/><c>", "an element left open" },
        TextCase{ "attribute_without_equals", "<a v%\"0\"/>", "a malformed attribute" },
        TextCase{ "attribute_without_quotes", "<a v=0/>", "a malformed attribute" },
        TextCase{ "tag_without_name", "<a>< b/></a>", "a tag without a name" },
        // JUCE's writer crashes on the element after the text when it has elements of its own.
        TextCase{ "text_then_element_with_children", "<a><v><x>t<y><z/></y></x></v></a>",
                  "text and elements mixed in one element" },
        TextCase{ "element_then_text", "<a><b/>t</a>", "text and elements mixed in one element" },
        TextCase{ "entity_then_element", "<a>&amp;<b/></a>", "text and elements mixed in one element" },
        TextCase{ "cdata_then_element", "<a><![CDATA[t]]><b/></a>",
                  "text and elements mixed in one element" },
        TextCase{ "text_alone", "<a><b>t &amp; u</b></a>", nullptr },
        // JUCE reads the first 8192 bytes of a file alone to find the root element.
        TextCase{ "root_tag_ending_at_byte_8192", rootTagEndingAt (8192), nullptr, true },
        TextCase{ "root_tag_ending_past_byte_8192", rootTagEndingAt (8193),
                  "a root element whose start tag ends past byte 8192", true },
        TextCase{ "character_cut_at_byte_8192_in_the_root_tag", rootTagEndingAt (8194, "\xc3\xa9"),
                  "a root element whose start tag ends past byte 8192", true },
        TextCase{ "long_root_tag_as_text", rootTagEndingAt (8194, "\xc3\xa9"), nullptr },
        TextCase{ "comment_before_the_root_within_8192", commentBeforeRoot (8192 - declaration.size() - 14),
                  nullptr, true },
        TextCase{ "comment_past_8_kib_before_the_root", commentBeforeRoot (9000),
                  "a root element whose start tag ends past byte 8192", true },
        TextCase{ "processing_instruction_past_8_kib",
                  declaration + "<?pi " + std::string (9000, 'x') + "?><a/>",
                  "a root element whose start tag ends past byte 8192", true },
        TextCase{ "byte_order_mark_counts",
                  "\xef\xbb\xbf" + commentBeforeRoot (8192 - declaration.size() - 14),
                  "a root element whose start tag ends past byte 8192", true },
        TextCase{ "spaces_between_elements", "<a>\n  <b/>\n  <c/>\n</a>\n", nullptr }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// One state-block input; problem is a substring of the expected message, or nullptr when the block
// must pass.
struct BlockCase
{
    const char* name;
    std::vector<unsigned char> block;
    const char* problem;
};

void PrintTo (const BlockCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavedXmlStateBlockTest : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P (SavedXmlStateBlockTest, FindsTheProblem)
{
    const auto& c = GetParam();
    const auto check = SavedXmlCheck::ofStateBlock (c.block.data(), c.block.size());

    if (c.problem == nullptr)
        EXPECT_TRUE (check.isValid()) << check.getProblem();
    else
        EXPECT_NE (check.getProblem().find (c.problem), std::string::npos) << check.getProblem();
}

const std::string stateText = "<Parameters><PARAM id=\"boostDb\" value=\"6.0\"/></Parameters>";
const std::string accentedState = "<Parameters v=\"\xc3\xa9\"/>"; // the character is bytes 15 and 16

// length_past_the_end passes because the length is cut to the block. Lengths are read as signed
// 32-bit values, so 0xfffffffb gives -5. A length of 20 stops inside the PARAM start tag, leaving
// it unterminated. In accentedState the character's bytes sit at offsets 15 and 16, so a length of
// 16 keeps only its lead byte, whether the cut comes from the length, the text's end, or a zero
// right after. too_large shows the size limit applies to the whole block even when the length
// field is small.
INSTANTIATE_TEST_SUITE_P (
    Blocks, SavedXmlStateBlockTest,
    ::testing::Values (
        BlockCase{ "as_written", stateBlock (stateText, (std::uint32_t) stateText.size()), nullptr },
        BlockCase{ "without_trailing_zero", stateBlock (stateText, (std::uint32_t) stateText.size(), false),
                   nullptr },
        BlockCase{ "too_short", { 0x56, 0x43, 0x32 }, "shorter than its header" },
        BlockCase{ "wrong_magic", stateBlock (stateText, (std::uint32_t) stateText.size(), true, 0x12345678),
                   "magic number" },
        BlockCase{ "length_past_the_end", stateBlock (stateText, (std::uint32_t) stateText.size() + 20),
                   nullptr },
        BlockCase{ "negative_length", stateBlock (stateText, 0xfffffffbu), "length field is -5" },
        BlockCase{ "zero_length", stateBlock (stateText, 0), "length field is 0" },
        BlockCase{ "too_large", stateBlock (std::string (SavedXmlCheck::maxBytes, ' '), 10), "larger than" },
        BlockCase{ "length_cuts_the_text", stateBlock (stateText, 20), "an unterminated" },
        BlockCase{ "length_cuts_a_character", stateBlock (accentedState, 16), "invalid UTF-8" },
        BlockCase{ "text_ends_inside_a_character", stateBlock (accentedState.substr (0, 16), 16, false),
                   "invalid UTF-8" },
        BlockCase{ "cut_character_before_the_zero", stateBlock (accentedState.substr (0, 16), 17),
                   "invalid UTF-8" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The text ends at whichever comes first of the length, a zero byte and the block's end: the first
// case stops at the length before <junk, the second at the zero though the length reaches six
// bytes past it, and the third at the block's end though the length runs 100 bytes beyond.
TEST (SavedXmlCheck, StateTextIsTheLengthNamedUpToTheZero)
{
    struct Case
    {
        std::string bytes;
        std::uint32_t length;
    };

    for (const auto& c :
         { Case{ stateText + "<junk", (std::uint32_t) stateText.size() },
           Case{ stateText + std::string (1, '\0') + "<junk", (std::uint32_t) stateText.size() + 6 },
           Case{ stateText, (std::uint32_t) stateText.size() + 100 } })
    {
        // No trailing zero is appended, so only the bounds under test end the text.
        const auto block = stateBlock (c.bytes, c.length, false);
        const auto check = SavedXmlCheck::ofStateBlock (block.data(), block.size());

        ASSERT_TRUE (check.isValid()) << check.getProblem();
        EXPECT_EQ (check.getText(), stateText);
    }
}

// Builds a PROPERTIES tree whose attribute holds a control character, markup characters, both
// quotes, a tab, a newline and multi-byte characters, plus a text child with markup, then requires
// JUCE's own serialisation of it to pass the check.
TEST (SavedXmlCheck, AcceptsWhatJuceWrites)
{
    juce::XmlElement root ("PROPERTIES");
    auto* value = root.createNewChildElement ("VALUE");
    value->setAttribute ("name", "port");
    value->setAttribute (
        "val", juce::String (juce::CharPointer_UTF8 ("a\x01<>&\"'\t\n\xe2\x86\x92\xf0\x9f\x8e\x9b")));
    root.createNewChildElement ("VALUE")->addTextElement ("text & <markup>");

    const auto text = root.toString().toStdString();
    const auto check = SavedXmlCheck::ofText (text);

    EXPECT_TRUE (check.isValid()) << check.getProblem() << "\n" << text;
}

// Random damage to a good file: whatever the check lets through, JUCE's parser reads to the end
// (a hang fails the test by its time-out; run under AddressSanitizer, an over-read fails too).
TEST (SavedXmlCheck, WhatPassesIsSafeToParse)
{
    // A fixed seed makes the edits, and any failure, repeat from run to run.
    std::mt19937 random (20261213);
    int accepted = 0;

    for (int round = 0; round < 20000; ++round)
    {
        auto text = goodSettings;
        // One to four edits per round, each an overwrite with any byte, an insertion of one of
        // twelve markup or UTF-8 bytes, a deletion of one to three bytes, or a truncation at the
        // chosen position.
        const auto edits = 1 + (int) (random() % 4);

        // The empty check keeps random() % text.size() from dividing by zero once a truncation has
        // emptied the text.
        for (int e = 0; e < edits && ! text.empty(); ++e)
        {
            const auto at = random() % text.size();

            switch (random() % 4)
            {
                case 0:
                    text[at] = (char) (random() % 256);
                    break;
                case 1:
                    // The index is taken modulo 12, the number of characters in the literal before
                    // its terminating zero.
                    text.insert (at, 1, "<>/&\"'#;x\x80\xc3\xe2"[random() % 12]);
                    break;
                case 2:
                    text.erase (at, 1 + random() % 3);
                    break;
                default:
                    text.resize (at);
                    break;
            }
        }

        const auto check = SavedXmlCheck::ofText (text);

        if (! check.isValid())
            continue;

        ++accepted;
        // The text reaches JUCE with its explicit size, so the parser gets exactly the bytes the
        // check saw.
        juce::XmlDocument document (juce::String::fromUTF8 (text.data(), (int) text.size()));
        // The element is not inspected; only finishing the parse matters.
        document.getDocumentElement();
    }

    // Both sides of the check were exercised.
    EXPECT_GT (accepted, 100);
    // The upper bound shows some damage is rejected, and the lower bound that not every edit is
    // refused.
    EXPECT_LT (accepted, 20000);
}

} // namespace
