#include "app/BoundedFileLogger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using glim::BoundedFileLogger;

namespace
{
juce::String numberedLine (int i)
{
    return juce::String (i).paddedLeft ('0', 62); // 64 bytes a line with the logger's line break
}

struct TempLog
{
    juce::File file = juce::File::createTempFile (".log");
    ~TempLog()
    {
        file.deleteFile();
        file.getSiblingFile (file.getFileName() + ".cut").deleteRecursively();
    }
};

/** The log's lines; only the break that ends the last line leaves no line of its own. */
juce::StringArray linesOf (const juce::File& file)
{
    auto lines = juce::StringArray::fromLines (file.loadFileAsString());

    if (! lines.isEmpty() && lines[lines.size() - 1].isEmpty())
        lines.remove (lines.size() - 1);

    return lines;
}

/** Whether the lines are numbered lines that follow each other, from the first one on. */
::testing::AssertionResult areConsecutiveNumberedLines (const juce::StringArray& lines)
{
    if (lines.isEmpty())
        return ::testing::AssertionFailure() << "no lines";

    for (int i = 0; i < lines.size(); ++i)
        if (lines[i] != numberedLine (lines[0].getIntValue() + i))
            return ::testing::AssertionFailure() << "line " << i << " is \"" << lines[i] << "\"";

    return ::testing::AssertionSuccess();
}

int countContaining (const juce::StringArray& lines, const juce::String& text)
{
    int count = 0;

    for (const auto& line : lines)
        count += line.contains (text) ? 1 : 0;

    return count;
}
} // namespace

TEST (BoundedFileLogger, CutsToTheNewestWholeLinesWhenItPassesTheLimit)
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

    const auto lines = linesOf (log.file);
    ASSERT_FALSE (lines.isEmpty());
    EXPECT_EQ (lines[lines.size() - 1], numberedLine (4999)) << "the newest line is kept";

    // The kept part starts with a whole line (no blank and no broken one), each following the
    // one before.
    EXPECT_TRUE (areConsecutiveNumberedLines (lines));
    EXPECT_FALSE (log.file.getSiblingFile (log.file.getFileName() + ".cut").exists());
}

TEST (BoundedFileLogger, StartCutsALongLogToItsNewestWholeLinesBeforeTheWelcome)
{
    TempLog log;
    constexpr juce::int64 keepBytes = 8 * 1024;
    juce::String text;

    for (int i = 0; i < 1000; ++i)
        text << numberedLine (i) << juce::newLine;

    log.file.replaceWithText (text);
    {
        BoundedFileLogger logger (log.file, "=== started ===", 64 * 1024, keepBytes);
    }

    auto lines = linesOf (log.file);
    const auto welcome = lines.indexOf ("=== started ===");
    ASSERT_GT (welcome, 1);
    EXPECT_LE (log.file.getSize(), keepBytes);

    // JUCE's welcome block starts with a blank line and a line of stars; what comes before it is
    // the old log's end.
    lines.removeRange (welcome - 2, lines.size());
    EXPECT_EQ (lines[lines.size() - 1], numberedLine (999));
    EXPECT_TRUE (areConsecutiveNumberedLines (lines));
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

TEST (BoundedFileLogger, WriteAtOnceAppendsAWholeLineWithoutACutAndCountsIt)
{
    TempLog log;
    constexpr juce::int64 maxBytes = 16 * 1024, keepBytes = 4 * 1024;
    BoundedFileLogger logger (log.file, "=== started ===", maxBytes, keepBytes);

    // Up to a line or two below the limit, on the message thread.
    int next = 0;

    while (log.file.getSize() + 2 * 64 <= maxBytes)
        logger.logMessage (numberedLine (next++));

    // A line that takes the log past the limit, and no cut.
    const auto before = log.file.loadFileAsString();
    const auto line = numberedLine (next++) + juce::String::repeatedString (" ", 200);
    logger.writeAtOnce (line.toRawUTF8(), line.getNumBytesAsUTF8());
    EXPECT_EQ (log.file.loadFileAsString(), before + line + juce::newLine);

    // It counted: the next line, short as it is, finds the log past the limit and cuts.
    logger.logMessage (numberedLine (next));
    EXPECT_LE (log.file.getSize(), keepBytes + 64);
    EXPECT_TRUE (log.file.loadFileAsString().trimEnd().endsWith (numberedLine (next)));
}

namespace
{
/** What is wrong with a log of two threads' numbered lines (the other thread's start with "m"):
    after the welcome, only whole lines, each thread's following its previous one. A last line
    still being written is left out. */
juce::String findOrderProblem (const juce::String& text)
{
    auto lines = juce::StringArray::fromLines (text);
    lines.remove (lines.size() - 1); // empty after the last break, or a line being written
    int lastOwn = -1, lastOther = -1;
    bool numbered = false;

    for (const auto& line : lines)
    {
        const bool isWelcome = line.isEmpty() || line.startsWith ("****") || line == "=== started ==="
                               || line.startsWith ("Log started: ");

        if (! numbered && isWelcome)
            continue;

        numbered = true;

        if (line.length() != 62 || ! line.substring (1).containsOnly ("0123456789"))
            return "a line that is not whole: \"" + line + "\"";

        auto& last = line.startsWithChar ('m') ? lastOther : lastOwn;
        const auto number = line.substring (1).getIntValue();

        if (last >= 0 && number != last + 1)
            return "\"" + line + "\" after " + juce::String (last);

        last = number;
    }

    return {};
}
} // namespace

TEST (BoundedFileLogger, LinesFromAnotherThreadDuringCutsStayWholeAndInOrder)
{
    TempLog log;
    BoundedFileLogger logger (log.file, "=== started ===", 4 * 1024, 2 * 1024);
    std::atomic<bool> done{ false };

    // The other thread writes all along, also while the message thread's lines cut the log
    // (every sixty lines or so): some of its lines come while a cut writes its copy.
    std::thread midiThread (
        [&]
        {
            for (int i = 0; ! done.load(); ++i)
            {
                logger.logMessage ("m" + numberedLine (i).substring (1));
                std::this_thread::sleep_for (std::chrono::microseconds (20));
            }
        });

    juce::String problem;

    for (int i = 0; i < 2000 && problem.isEmpty(); ++i)
    {
        logger.logMessage (numberedLine (i));
        problem = findOrderProblem (log.file.loadFileAsString());
    }

    done = true;
    midiThread.join();
    EXPECT_TRUE (problem.isEmpty()) << problem;
}

TEST (BoundedFileLogger, CutThatCannotWriteItsCopyKeepsTheLogAndTriesAgainOnlyAfterAnotherKeepBytes)
{
    TempLog log;
    constexpr juce::int64 maxBytes = 16 * 1024, keepBytes = 4 * 1024;

    // A folder where the copy goes, with something in it: the copy can be neither made nor removed.
    const auto copy = log.file.getSiblingFile (log.file.getFileName() + ".cut");
    ASSERT_TRUE (copy.getChildFile ("in the way").create());

    {
        BoundedFileLogger logger (log.file, "=== started ===", maxBytes, keepBytes);

        for (int i = 0; i < 768; ++i) // 48 KiB: past the limit, then eight keepBytes more
            logger.logMessage (numberedLine (i));
    }

    auto lines = linesOf (log.file);
    const auto warnings = countContaining (lines, "WARNING: log not cut");

    // One try at the limit and one per keepBytes after it (the warnings take room too), rather
    // than one per line.
    EXPECT_GE (warnings, 6);
    EXPECT_LE (warnings, 9);

    // Nothing was lost: every line is there, in order.
    lines.removeRange (0, lines.indexOf (numberedLine (0)));

    for (int i = lines.size(); --i >= 0;)
        if (lines[i].contains ("WARNING: log not cut"))
            lines.remove (i);

    EXPECT_EQ (lines.size(), 768);
    EXPECT_TRUE (areConsecutiveNumberedLines (lines));
}

TEST (BoundedFileLogger, CutThatWorksAgainAfterFailedOnesKeepsTheLogWithinTheLimitOnceMore)
{
    TempLog log;
    constexpr juce::int64 maxBytes = 16 * 1024, keepBytes = 4 * 1024;

    // The copy's place is taken by a folder, so the first cuts fail and push the next try on.
    const auto copy = log.file.getSiblingFile (log.file.getFileName() + ".cut");
    ASSERT_TRUE (copy.getChildFile ("in the way").create());

    BoundedFileLogger logger (log.file, "=== started ===", maxBytes, keepBytes);
    int next = 0;

    while (! log.file.loadFileAsString().contains ("WARNING: log not cut"))
    {
        ASSERT_LT (next, 1000) << "no cut was tried";
        logger.logMessage (numberedLine (next++));
    }

    // Once the copy can be written, the next try cuts; from then on every cut comes at the limit
    // again, not a keepBytes past wherever the failed try left it.
    ASSERT_TRUE (copy.deleteRecursively());

    while (log.file.getSize() > keepBytes + 64)
    {
        ASSERT_LT (next, 2000) << "the log was never cut";
        logger.logMessage (numberedLine (next++));
    }

    for (const auto last = next + 5 * (int) (maxBytes / 64); next < last; ++next)
    {
        logger.logMessage (numberedLine (next));
        ASSERT_LE (log.file.getSize(), maxBytes + 64) << "line " << next;
    }

    EXPECT_TRUE (log.file.loadFileAsString().trimEnd().endsWith (numberedLine (next - 1)));
}

namespace
{
/**
    Runs the logger in a child process whose files may grow to limitBytes only, as on a full disk
    or past a quota (SIGXFSZ ignored, so a write past the limit fails instead of ending the
    process): a log of existingBytes of numbered lines, then linesToLog more. Returns the child's
    exit status, 0 when it ran to its end.
*/
int runWithFileSizeLimit (const juce::File& file, int existingLines, int linesToLog, juce::int64 maxBytes,
                          juce::int64 keepBytes, rlim_t limitBytes)
{
    juce::String text;

    for (int i = 0; i < existingLines; ++i)
        text << numberedLine (i) << juce::newLine;

    file.replaceWithText (text);
    const auto child = fork();

    if (child == 0)
    {
        const rlimit limit{ limitBytes, limitBytes };
        std::signal (SIGXFSZ, SIG_IGN);

        if (setrlimit (RLIMIT_FSIZE, &limit) != 0)
            _exit (3);

        {
            BoundedFileLogger logger (file, "=== started ===", maxBytes, keepBytes);

            for (int i = 0; i < linesToLog; ++i)
                logger.logMessage (numberedLine (existingLines + i));
        }

        _exit (0);
    }

    int status = -1;
    waitpid (child, &status, 0);
    return status;
}
} // namespace

TEST (BoundedFileLogger, FullDiskLeavesTheOldLogWholeAndTheLoggerRunning)
{
    struct Case
    {
        const char* name;
        int existingLines, linesToLog;
    };

    constexpr juce::int64 maxBytes = 160 * 1024, keepBytes = 96 * 1024;
    constexpr rlim_t limit = 64 * 1024;

    // The copy of the newest 96 KiB cannot be written whole under a 64 KiB limit; neither can a
    // line be added to a log already past it.
    for (const auto& c : { Case{ "cut at start", 3200, 100 }, Case{ "cut while running", 1600, 2000 } })
    {
        SCOPED_TRACE (c.name);
        TempLog log;
        const auto status =
            runWithFileSizeLimit (log.file, c.existingLines, c.linesToLog, maxBytes, keepBytes, limit);

        ASSERT_TRUE (WIFEXITED (status)) << "the logger's process ended by signal " << WTERMSIG (status);
        ASSERT_EQ (WEXITSTATUS (status), 0);

        const auto lines = linesOf (log.file);
        EXPECT_EQ (lines.size(), c.existingLines) << "the old log is no longer whole";
        EXPECT_EQ (lines[0], numberedLine (0));
        EXPECT_TRUE (areConsecutiveNumberedLines (lines));
        EXPECT_FALSE (log.file.getSiblingFile (log.file.getFileName() + ".cut").exists());
    }
}

TEST (BoundedFileLogger, CopyThatCameOutShortThoughEveryWriteSucceededIsNeverRenamedOverTheLog)
{
    // A copy smaller than the stream's buffer is written by the flush, and a flush whose write
    // stops short at the file size limit reports nothing (JUCE's flush drops the count): only
    // the size compare before the rename sees that the copy lacks its end.
    constexpr juce::int64 maxBytes = 16 * 1024, keepBytes = 8 * 1024;
    constexpr rlim_t limit = 4 * 1024;
    constexpr int existingLines = 320; // 20 KiB

    TempLog log;
    const auto status = runWithFileSizeLimit (log.file, existingLines, 50, maxBytes, keepBytes, limit);

    ASSERT_TRUE (WIFEXITED (status)) << "the logger's process ended by signal " << WTERMSIG (status);
    ASSERT_EQ (WEXITSTATUS (status), 0);

    const auto lines = linesOf (log.file);
    EXPECT_EQ (lines.size(), existingLines) << "the old log is no longer whole";
    EXPECT_EQ (lines[0], numberedLine (0));
    EXPECT_TRUE (areConsecutiveNumberedLines (lines));
    EXPECT_FALSE (log.file.getSiblingFile (log.file.getFileName() + ".cut").exists());
}
