#include "app/AppLog.h"

#include <gtest/gtest.h>

TEST (AppLogStamp, FormatsHoursMinutesSecondsMillisecondsWithTwoBlanks)
{
    struct Case
    {
        int h, m, s, ms;
        const char* expected;
    };

    const Case cases[] = { { 9, 5, 3, 7, "09:05:03.007  " },
                           { 0, 0, 0, 0, "00:00:00.000  " },
                           { 23, 59, 59, 999, "23:59:59.999  " } };

    for (const auto& c : cases)
    {
        const juce::Time time (2026, 11, 13, c.h, c.m, c.s, c.ms, true);
        EXPECT_EQ (makeLogStamp (time), juce::String (c.expected));
    }
}
