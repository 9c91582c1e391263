#include "app/BoundedFileLogger.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
juce::String numberedLine (int i)
{
    return juce::String (i).paddedLeft ('0', 62); // 64 bytes a line with the logger's line break
}

struct TempLog
{
    juce::File file = juce::File::createTempFile (".log");
    ~TempLog() { file.deleteFile(); }
};
} // namespace

TEST (BoundedFileLogger, CutsToTheNewestLinesWhenItPassesTheLimit)
{
    TempLog log;
    constexpr juce::int64 maxBytes = 64 * 1024, keepBytes = 8 * 1024;
    {
        BoundedFileLogger logger (log.file, "=== started ===", maxBytes, keepBytes);

        for (int i = 0; i < 5000; ++i) // 320 KB of lines
        {
            logger.logMessage (numberedLine (i));
            ASSERT_LE (log.file.getSize(), maxBytes + 64) << "line " << i;
        }
    }

    juce::StringArray lines;
    log.file.readLines (lines);
    lines.removeEmptyStrings();

    ASSERT_FALSE (lines.isEmpty());
    EXPECT_EQ (lines[lines.size() - 1].trimEnd(), numberedLine (4999)) << "the newest line is kept";

    // Whole lines only, each following the one before.
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ (lines[i].trimEnd(), numberedLine (lines[0].getIntValue() + i)) << "line " << i;
}

TEST (BoundedFileLogger, LinesFromAnotherThreadNeverCutButTheNextMessageThreadLineDoes)
{
    TempLog log;
    constexpr juce::int64 maxBytes = 16 * 1024, keepBytes = 4 * 1024;
    BoundedFileLogger logger (log.file, "=== started ===", maxBytes, keepBytes);

    std::thread midiThread (
        [&]
        {
            for (int i = 0; i < 1000; ++i) // 64 KB
                logger.logMessage (numberedLine (i));
        });
    midiThread.join();

    EXPECT_GT (log.file.getSize(), 60 * 1024) << "no cut on a thread other than the message thread";

    logger.logMessage (numberedLine (1000));
    EXPECT_LE (log.file.getSize(), keepBytes + 64);
    EXPECT_TRUE (log.file.loadFileAsString().trimEnd().endsWith (numberedLine (1000)));
}
