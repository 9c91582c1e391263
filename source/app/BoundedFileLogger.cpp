#include "app/BoundedFileLogger.h"

#include "core/LogLine.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

#include <cstring>

namespace glim
{

namespace
{
/** Writes the bytes at the end of the stream; false when any of them did not reach the file. */
bool writeChecked (juce::FileOutputStream& out, const void* data, size_t count)
{
    if (! out.openedOk())
        return false;

    // JUCE's buffered writes do not all report a short write: the status and the position
    // reached after the flush do.
    const auto start = out.getPosition();
    const bool written = count == 0 || out.write (data, count);
    out.flush();
    return written && out.getStatus().wasOk() && out.getPosition() == start + (juce::int64) count;
}

/** Deletes the unfinished copy of a cut and fails with why. */
juce::Result discard (const juce::File& copy, const juce::String& why)
{
    copy.deleteFile();
    return juce::Result::fail (why);
}

/** Whole lines only: where the line after the tail's first line break starts. */
size_t startOfSecondLine (const juce::MemoryBlock& tail)
{
    const auto* bytes = static_cast<const char*> (tail.getData());
    size_t from = 0;

    while (from < tail.getSize() && bytes[from] != '\n')
        ++from;

    return juce::jmin (from + 1, tail.getSize());
}

/** Writes the bytes to a fresh copy; one that could not be written whole is deleted. */
juce::Result writeCopy (const juce::File& copy, const void* data, size_t count)
{
    copy.deleteFile();
    bool written = false;

    {
        juce::FileOutputStream out (copy);
        written = writeChecked (out, data, count);
    }

    return written ? juce::Result::ok() : discard (copy, "could not write " + copy.getFileName());
}

/** Adds the bytes from start to end of one file to the end of another; false when any is missing. */
bool appendRange (const juce::File& source, juce::int64 start, juce::int64 end, const juce::File& target)
{
    juce::MemoryBlock range;
    juce::FileInputStream in (source);
    juce::FileOutputStream out (target);

    return in.openedOk() && in.setPosition (start)
           && in.readIntoMemoryBlock (range, (ssize_t) (end - start)) == (size_t) (end - start)
           && writeChecked (out, range.getData(), range.getSize());
}
} // namespace

BoundedFileLogger::BoundedFileLogger (const juce::File& file, const juce::String& welcomeMessage,
                                      juce::int64 maxBytesToUse, juce::int64 keepBytesToUse)
    : juce::FileLogger (file, welcomeMessage, -1) // JUCE's own cut at start checks no write
    , maxBytes (maxBytesToUse)
    , keepBytes (keepBytesToUse)
    , filePath (file.getFullPathName().toStdString())
{
    size = file.getSize();
    cutAt = maxBytes;

    if (size.load() > keepBytes)
        cutOrPostpone();
}

void BoundedFileLogger::appendLine (const juce::String& line)
{
    juce::FileLogger::logMessage (line);
    size += (juce::int64) line.getNumBytesAsUTF8() + (juce::int64) juce::String (juce::newLine).length();
}

void BoundedFileLogger::logMessage (const juce::String& message)
{
    {
        const juce::ScopedLock lock (writeLock);
        appendLine (message);
    }

    // A line from the MIDI thread never waits for the cut: the next message-thread line (the rate
    // line comes every second) makes it.
    if (size.load() > cutAt.load() && juce::MessageManager::existsAndIsCurrentThread() && ! isCutting.load())
        cutOrPostpone();
}

void BoundedFileLogger::writeAtOnce (const char* text, size_t length) noexcept
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    const auto handle = open (filePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);

    if (handle < 0)
        return;

    // The line break of the other lines (OutputStream's).
    const auto* lineBreak = juce::NewLine::getDefault();
    const iovec parts[] = { { const_cast<char*> (text), length },
                            { const_cast<char*> (lineBreak), std::strlen (lineBreak) } };
    const auto written = writev (handle, parts, 2);
    close (handle);

    if (written > 0)
        size += (juce::int64) written;
#else
    const juce::ScopedLock lock (writeLock);
    appendLine (juce::String::fromUTF8 (text, (int) length));
#endif
}

void BoundedFileLogger::cutOrPostpone()
{
    isCutting = true;
    const auto result = cut();

    if (result.wasOk())
    {
        cutAt = maxBytes;
    }
    else
    {
        const juce::ScopedLock lock (writeLock);
        cutAt = size.load() + keepBytes;
        appendLine (makeLogStamp (juce::Time::getCurrentTime()) + "WARNING: log not cut ("
                    + result.getErrorMessage() + "); kept whole, the next try after another "
                    + juce::String (keepBytes / 1024) + " KiB");
    }

    isCutting = false;
}

juce::Result BoundedFileLogger::cut()
{
    const auto& file = getLogFile();
    const auto snapshot = file.getSize();
    juce::MemoryBlock tail;

    if (auto read = readTail (snapshot, tail); read.failed())
        return read;

    const auto from = startOfSecondLine (tail);
    const auto kept = (juce::int64) (tail.getSize() - from);
    const auto copy = file.getSiblingFile (file.getFileName() + ".cut");

    if (auto written = writeCopy (copy, static_cast<const char*> (tail.getData()) + from, (size_t) kept);
        written.failed())
        return written;

    const juce::ScopedLock lock (writeLock);
    return replaceWithCopy (copy, snapshot, kept);
}

juce::Result BoundedFileLogger::readTail (juce::int64 snapshot, juce::MemoryBlock& tail)
{
    juce::FileInputStream in (getLogFile());

    if (! in.openedOk())
    {
        size = snapshot; // no log file to cut (its folder may be unusable): count afresh
        return juce::Result::fail ("the log cannot be read");
    }

    const auto start = juce::jmax ((juce::int64) 0, snapshot - keepBytes);
    in.setPosition (start);

    if (in.readIntoMemoryBlock (tail, (ssize_t) (snapshot - start)) != (size_t) (snapshot - start))
        return juce::Result::fail ("the log cannot be read");

    return juce::Result::ok();
}

juce::Result BoundedFileLogger::replaceWithCopy (const juce::File& copy, juce::int64 snapshot,
                                                 juce::int64 kept)
{
    const auto& file = getLogFile();
    const auto now = file.getSize();
    auto expected = kept;

    if (now > snapshot)
    {
        if (! appendRange (file, snapshot, now, copy))
            return discard (copy, "could not add the newest lines to " + copy.getFileName());

        expected += now - snapshot;
    }

    // Not redundant with the checked writes: a write that JUCE's flush stops short (at a file
    // size limit) is counted as whole, and only the file's size shows it.
    if (copy.getSize() != expected)
        return discard (copy, copy.getFileName() + " came out short");

    // A rename over the log: moveFileTo would delete the log first.
    if (! copy.replaceFileIn (file))
        return discard (copy, "could not rename " + copy.getFileName());

    size = expected;
    return juce::Result::ok();
}

} // namespace glim
