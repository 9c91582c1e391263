#include "core/Utf8Check.h"

#include <gtest/gtest.h>

#include <string>

using glim::Utf8Check;

TEST (Utf8Check, AcceptsEveryLengthOfSequenceUpToTheLastCodePoint)
{
    for (const std::string text :
         { "", "plain ASCII", "\xc2\xa9", "\xe2\x86\x92", "\xed\x9f\xbf", "\xf0\x9f\x98\x80",
           "\xf4\x8f\xbf\xbf", "mixed \xc2\xa9 and \xe2\x86\x92" })
    {
        const auto outcome = Utf8Check::check (text);
        EXPECT_TRUE (outcome.wasOk()) << text << ": " << outcome.getErrorMessage();
    }
}

TEST (Utf8Check, NamesTheFirstBadByte)
{
    const struct
    {
        std::string text;
        const char* message;
    } cases[] = {
        { "ab\x80", "invalid UTF-8 at byte 2" },              // a continuation byte alone
        { "\xc0\xaf", "invalid UTF-8 at byte 0" },            // overlong two-byte form
        { "x\xe0\x80\xaf", "invalid UTF-8 at byte 1" },       // overlong three-byte form
        { "ab\xed\xa0\x80", "invalid UTF-8 at byte 2" },      // a surrogate
        { "\xf0\x80\x80\xaf", "invalid UTF-8 at byte 0" },    // overlong four-byte form
        { "\xf4\x90\x80\x80", "invalid UTF-8 at byte 0" },    // past U+10FFFF
        { "\xf5\x80\x80\x80", "invalid UTF-8 at byte 0" },    // a lead byte never used
        { "ok \xe2\x86", "invalid UTF-8 at byte 3" },         // cut short by the end
        { std::string ("a\0b", 3), "a zero byte at byte 1" }, // valid, but JUCE's strings end there
        { std::string ("\xff\0", 2), "invalid UTF-8 at byte 0" },
    };

    for (const auto& c : cases)
    {
        const auto outcome = Utf8Check::check (c.text);
        EXPECT_TRUE (outcome.failed()) << c.message;
        EXPECT_EQ (outcome.getErrorMessage(), c.message);
    }
}
