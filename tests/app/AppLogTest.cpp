#include "app/AppLog.h"

#include <gtest/gtest.h>

using glim::appLog;
using glim::crashHandler;
using glim::getAppLogFile;
using glim::makeFrameReadable;
using glim::makeLogStamp;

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

namespace
{
/** Installs a file logger on a fresh file for the test's lifetime. */
struct ScopedTestLog
{
    ScopedTestLog()
        : file (juce::File::createTempFile (".log"))
        , logger (file, "=== Lumigrid started ===")
    {
        juce::Logger::setCurrentLogger (&logger);
    }

    ~ScopedTestLog()
    {
        juce::Logger::setCurrentLogger (nullptr);
        file.deleteFile();
    }

    juce::File file;
    juce::FileLogger logger;
};
} // namespace

TEST (AppLog, WritesStampedLinesAfterTheBanner)
{
    ScopedTestLog log;
    appLog ("hello");

    auto lines = juce::StringArray::fromLines (log.file.loadFileAsString());
    lines.removeEmptyStrings();
    EXPECT_TRUE (lines.contains (juce::String::repeatedString ("*", 58)));
    EXPECT_TRUE (lines.contains ("=== Lumigrid started ==="));

    const auto last = lines[lines.size() - 1];
    EXPECT_TRUE (last.endsWith ("  hello")) << last;
    EXPECT_TRUE (
        (last.substring (0, 2) + last.substring (3, 5) + last.substring (6, 8) + last.substring (9, 12))
            .containsOnly ("0123456789"));
    EXPECT_EQ (last.length(), 14 + 5);
}

TEST (AppLog, CrashReportHasNoStampAndABareLineFeed)
{
    ScopedTestLog log;
    crashHandler (nullptr);

    const auto text = log.file.loadFileAsString();
    const auto start = text.indexOf ("*** FATAL CRASH ***");
    ASSERT_GE (start, 0);
    EXPECT_EQ (text.substring (start + 19, start + 20), "\n");
    EXPECT_NE (text.substring (start - 2, start), "  ");
    EXPECT_GT (text.length(), start + 21); // the back-trace follows
}

TEST (AppLog, LogFileLivesInTheLumigridFolder)
{
    const auto file = getAppLogFile();
    EXPECT_EQ (file.getFileName(), "Lumigrid.log");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Lumigrid");
    EXPECT_EQ (file.getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}

TEST (CrashReport, FramesCarryReadableNames)
{
    struct Case
    {
        const char* frame;
        const char* expected;
    };

    const Case cases[] = {
        { "/opt/Glimmerbar(_ZN9AppWindow13timerCallbackEv+0x1c) [0x55d0c2a1b2c3]",
          "AppWindow::timerCallback()+0x1c  (/opt/Glimmerbar) [0x55d0c2a1b2c3]" },
        { "/opt/Glimmerbar(_Z12crashHandlerPv+0x5) [0x1]",
          "crashHandler(void*)+0x5  (/opt/Glimmerbar) [0x1]" },
        { "/lib/libc.so.6(__libc_start_main+0x85) [0x7f]",
          "__libc_start_main+0x85  (/lib/libc.so.6) [0x7f]" },
        { "/opt/Glimmerbar(+0xba74b) [0x55c3ea8d974b]", "/opt/Glimmerbar(+0xba74b) [0x55c3ea8d974b]" },
        { "[0x7f00]", "[0x7f00]" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeFrameReadable (c.frame), juce::String (c.expected)) << c.frame;
}
