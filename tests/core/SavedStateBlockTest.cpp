/*
 * Tests SavedStateBlock::read, which takes a block made of a magic number and a length, each four
 * bytes written low byte first, followed by text. It yields an outcome together with the text, or
 * an empty text and a message saying why. makeStateBlock builds blocks with chosen fields and
 * readStateBlock reads them with a default limit of 1024 text bytes. The cases cover how the
 * length field and a zero byte bound the text, which headers are refused, and a text exactly at
 * the limit.
 */
#include "core/SavedStateBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using glim::SavedStateBlock;

namespace
{
/** A block as juce::AudioProcessor::copyXmlToBinary writes one, with the fields given. */
std::vector<unsigned char> makeStateBlock (const std::string& text, std::uint32_t length,
                                           std::uint32_t magic = SavedStateBlock::magic)
{
    std::vector<unsigned char> block;

    // Magic first, then length, each pushed low byte first by shifting 0, 8, 16 and 24 bits, so
    // every block starts with eight header bytes.
    for (const auto value : { magic, length })
        for (int shift = 0; shift < 32; shift += 8)
            block.push_back ((unsigned char) (value >> shift));

    block.insert (block.end(), text.begin(), text.end());
    return block;
}

SavedStateBlock readStateBlock (const std::vector<unsigned char>& block, std::size_t maxTextBytes = 1024)
{
    return SavedStateBlock::read (block.data(), block.size(), maxTextBytes);
}
} // namespace

TEST (SavedStateBlock, TheTextIsAsLongAsItsFieldSaysAndEndsAtTheWritersZero)
{
    // The text points into the block, which each case keeps.
    const auto written = makeStateBlock (std::string ("<a/>\0", 5), 5);
    const auto read = readStateBlock (written);
    EXPECT_TRUE (read.getOutcome().wasOk()) << read.getOutcome().getErrorMessage();
    EXPECT_EQ (read.getText(), "<a/>");

    // Bytes past the length the field names are not the text.
    const auto withTail = makeStateBlock ("<a/>tail", 4);
    EXPECT_EQ (readStateBlock (withTail).getText(), "<a/>");

    // A length past the block is cut to the block.
    const auto cutShort = makeStateBlock ("<a/>", 1000);
    EXPECT_EQ (readStateBlock (cutShort).getText(), "<a/>");

    // An early zero ends the text.
    const auto earlyZero = makeStateBlock (std::string ("<a\0/>", 5), 5);
    EXPECT_EQ (readStateBlock (earlyZero).getText(), "<a");
}

TEST (SavedStateBlock, ABlockWhoseFieldsCannotBeTrustedHasNoText)
{
    const struct
    {
        const char* what;
        std::vector<unsigned char> block;
        std::size_t maxTextBytes;
        const char* message;
    } cases[] = {
        { "empty", {}, 1024, "a state shorter than its header" },
        { "header cut short", { 0x56, 0x43, 0x32, 0x21, 5, 0, 0 }, 1024, "a state shorter than its header" },
        { "another magic number", makeStateBlock ("<a/>", 4, 0x21324357), 1024,
          "a state without its magic number" },
        { "longer than allowed", makeStateBlock ("<a/><b/>", 8), 7, "a state larger than 7 bytes" },
        { "length zero", makeStateBlock ("<a/>", 0), 1024, "a state whose length field is 0" },
        { "negative length", makeStateBlock ("<a/>", 0xfffffffe), 1024, "a state whose length field is -2" },
    };

    for (const auto& c : cases)
    {
        const auto read = SavedStateBlock::read (c.block.data(), c.block.size(), c.maxTextBytes);
        // Messages must match exactly; the negative case shows the length field reported as a
        // signed 32-bit value, with 0xfffffffe printed as -2.
        EXPECT_EQ (read.getOutcome().getErrorMessage(), c.message) << c.what;
        EXPECT_TRUE (read.getText().empty()) << c.what;
    }

    // A null pointer with a nonzero size is reported as too short rather than read.
    EXPECT_EQ (SavedStateBlock::read (nullptr, 100, 1024).getOutcome().getErrorMessage(),
               "a state shorter than its header");
}

TEST (SavedStateBlock, ABlockAsLongAsAllowedIsRead)
{
    const auto block = makeStateBlock ("<a/><b/>", 8);
    // The limit counts text bytes only: eight bytes of text pass a limit of 8, while the same text
    // with a limit of 7 is refused in the previous test.
    const auto read = readStateBlock (block, 8);
    EXPECT_TRUE (read.getOutcome().wasOk()) << read.getOutcome().getErrorMessage();
    EXPECT_EQ (read.getText(), "<a/><b/>");
}
