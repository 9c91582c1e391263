#include "core/MarkupScanner.h"

#include <gtest/gtest.h>

#include <string>

using glim::MarkupScanner;

namespace
{
glim::Outcome scanMarkup (const std::string& text, std::size_t rootTagLimit = std::string::npos)
{
    return MarkupScanner (text).scan (rootTagLimit);
}

std::string nestedElements (int depth)
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<a>";

    for (int i = 0; i < depth; ++i)
        text += "</a>";

    return text;
}
} // namespace

TEST (MarkupScanner, AcceptsWhatTheAppWrites)
{
    const std::string texts[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"a\" val='b &amp; c'/>\n"
        "</PROPERTIES>\n",
        "\xef\xbb\xbf<a/>",
        "<!-- a comment --><a x = \"1\"><b/><b/></a>",
        "<a><![CDATA[<not markup>]]></a>",
        "<a>&#8594;&#x2192;&lt;&gt;&quot;&apos;</a>",
        nestedElements (MarkupScanner::maxDepth),
    };

    for (const auto& text : texts)
    {
        const auto outcome = scanMarkup (text);
        EXPECT_TRUE (outcome.wasOk()) << text << ": " << outcome.getErrorMessage();
    }
}

TEST (MarkupScanner, AnOpeningTagCutShortAnywhereIsUnterminatedAtItsStart)
{
    // After the '<', after the name, after an attribute's name, after its '=', and after a
    // complete attribute.
    for (const std::string text : { "<a/><", "<a/><b", "<a/><b x", "<a/><b x =", "<a/><b x=\"1\" " })
        EXPECT_EQ (scanMarkup (text).getErrorMessage(), "an unterminated tag at byte 4") << text;
}

TEST (MarkupScanner, RefusesWhatTheParserWouldReadInSurprisingWays)
{
    const struct
    {
        std::string text;
        std::string message;
    } cases[] = {
        { "< a/>", "a tag without a name at byte 0" },
        { "<a x/>", "a malformed attribute at byte 3" },
        { "<a x=1/>", "a malformed attribute at byte 3" },
        { "<a <b/>", "a '<' inside a tag at byte 3" },
        { "<a x=\"1/>", "an unterminated quoted value at byte 5" },
        { "<a>&nbsp;</a>", "an unknown entity at byte 3" },
        { "<a>&#0;</a>", "a malformed character reference at byte 3" },
        { "<a>&#xd800;</a>", "a malformed character reference at byte 3" },
        { "<!DOCTYPE a><a/>", "a document type declaration at byte 0" },
        { "<a><?pi?></a>", "a processing instruction inside the document at byte 3" },
        { "<a/></b>", "a closing tag without an opening tag at byte 4" },
        { "<a>text<b/></a>", "text and elements mixed in one element at byte 7" },
        { "<a><b/>text</a>", "text and elements mixed in one element at byte 7" },
        { "<a><!-- open</a>", "an unterminated comment at byte 7" },
        { "   ", "no element" },
        { "<a><b></b>", "an element left open" },
        { nestedElements (MarkupScanner::maxDepth + 1),
          "elements nested deeper than 256 levels at byte " + std::to_string (3 * MarkupScanner::maxDepth) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (scanMarkup (c.text).getErrorMessage(), c.message) << c.text;
}

TEST (MarkupScanner, TheRootStartTagMustEndWithinItsLimit)
{
    EXPECT_TRUE (scanMarkup ("<abc/>", 6).wasOk());
    EXPECT_TRUE (scanMarkup ("<abc></abc>", 5).wasOk());
    EXPECT_EQ (scanMarkup ("  <abc/>", 7).getErrorMessage(),
               "a root element whose start tag ends past byte 7 at byte 2");
    // Only the root's: a later start tag may end anywhere.
    EXPECT_TRUE (scanMarkup ("<a><bcdefgh/></a>", 3).wasOk());
}
