/*
 * Tests the app log: the time stamp on each line, stamped lines written after the logger's banner,
 * the crash report going into the current logger unstamped and uncut, and where the log file
 * lives. ScopedTestLog puts a juce::FileLogger on a fresh temp file as the current logger, so each
 * test reads back only what it wrote.
 */
#include "app/BoundedFileLogger.h"
#include "app/CrashReport.h"
#include "core/LogLine.h"

#include <gtest/gtest.h>

#include <thread>

using glim::appLog;
using glim::BoundedFileLogger;
using glim::crashHandler;
using glim::getAppLogFile;
using glim::makeLogStamp;

TEST (AppLogStamp, FormatsHoursMinutesSecondsMillisecondsWithTwoBlanks)
{
    struct Case
    {
        int h, m, s, ms;
        const char* expected;
    };

    // Hours, minutes and seconds take two digits, milliseconds three, then two blanks: 9, 5, 3, 7
    // gives "09:05:03.007  ".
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
        // Cleared before the members are destroyed, so the current logger never points at a
        // destroyed logger.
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
    // The line of 58 stars belongs to juce::FileLogger's welcome block.
    EXPECT_TRUE (lines.contains (juce::String::repeatedString ("*", 58)));
    EXPECT_TRUE (lines.contains ("=== Lumigrid started ==="));

    const auto last = lines[lines.size() - 1];
    EXPECT_TRUE (last.endsWith ("  hello")) << last;
    // Positions 0-1, 3-4, 6-7 and 9-11 hold the stamp's digits; the separators sit between them.
    EXPECT_TRUE (
        (last.substring (0, 2) + last.substring (3, 5) + last.substring (6, 8) + last.substring (9, 12))
            .containsOnly ("0123456789"));
    // A 14-character stamp ("hh:mm:ss.mmm" plus two blanks) followed by the 5 characters of
    // "hello".
    EXPECT_EQ (last.length(), 14 + 5);
}

TEST (AppLog, CrashReportHasNoStampAndABareLineFeed)
{
    ScopedTestLog log;
    crashHandler (nullptr);

    const auto text = log.file.loadFileAsString();
    const auto start = text.indexOf ("*** FATAL CRASH ***");
    ASSERT_GE (start, 0);
    // 19 is the length of "*** FATAL CRASH ***", so the heading must be followed directly by a
    // line feed.
    EXPECT_EQ (text.substring (start + 19, start + 20), "\n");
    // A stamped report would have the stamp's two blanks just before the heading.
    EXPECT_NE (text.substring (start - 2, start), "  ");
    EXPECT_GT (text.length(), start + 21); // the back-trace follows
}

TEST (AppLog, CrashReportIsAddedToTheLogWithoutACut)
{
    const auto file = juce::File::createTempFile (".log");
    // The limit is 16 KiB, and a cut keeps 4 KiB.
    BoundedFileLogger logger (file, "=== Lumigrid started ===", 16 * 1024, 4 * 1024);
    juce::Logger::setCurrentLogger (&logger);

    // Past the limit, from a thread that never cuts: the next message-thread line would.
    std::thread midiThread (
        [&]
        {
            // 500 lines of 64 bytes is about 32 KB, twice the limit, yet lines from this thread
            // never cut.
            for (int i = 0; i < 500; ++i)
                logger.logMessage (juce::String (i).paddedLeft ('0', 62));
        });
    midiThread.join();
    const auto before = file.loadFileAsString();

    // A message-thread line past the limit would cut; the crash report must only append.
    crashHandler (nullptr); // on the message thread

    juce::Logger::setCurrentLogger (nullptr);
    const auto after = file.loadFileAsString();
    file.deleteFile();

    // A cut would drop the earlier text from the start of the file.
    ASSERT_TRUE (after.startsWith (before)) << "the log was cut";
    const auto report = after.substring (before.length());
    EXPECT_TRUE (report.startsWith ("*** FATAL CRASH ***\n  0: ")) << report;
    EXPECT_TRUE (report.endsWith (juce::newLine)) << report;
}

TEST (AppLog, LogFileLivesInTheLumigridFolder)
{
    const auto file = getAppLogFile();
    EXPECT_EQ (file.getFileName(), "Lumigrid.log");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Lumigrid");
    EXPECT_EQ (file.getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}
