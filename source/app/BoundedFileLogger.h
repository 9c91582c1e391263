#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <string>

namespace glim
{

/**
    The application log file, kept bounded while the app runs as well as at start: when it grows
    past maxBytes, it is cut to its newest keepBytes, at a line start.

    Lines come from the message thread and the DAW port's MIDI thread. The cut runs only on the
    message thread (and in the constructor), and does its file work (reading the tail, writing
    the copy) outside the lock the writers take; under the lock it only appends what was written
    meanwhile and renames the copy over the log, so a writer never waits for more than a line's
    worth of file work.

    A cut replaces the log only with a copy known to be whole: every write of the copy is checked
    and its size compared before the rename. A cut that fails (a full disk, a quota, a folder that
    cannot be written) deletes the copy, leaves the log as it was, writes a warning line if it can,
    and is tried again only once the log has grown by another keepBytes, so that a disk that stays
    full costs no more than a copy per keepBytes logged.
*/
class BoundedFileLogger : public juce::FileLogger
{
public:
    static constexpr juce::int64 defaultMaxBytes = 1024 * 1024;
    static constexpr juce::int64 defaultKeepBytes = 128 * 1024;

    /** Cuts an existing log longer than keepBytes to its newest keepBytes, after the welcome. */
    BoundedFileLogger (const juce::File& file, const juce::String& welcomeMessage,
                       juce::int64 maxBytes = defaultMaxBytes, juce::int64 keepBytes = defaultKeepBytes);

    /** Any thread but the audio thread. */
    void logMessage (const juce::String& message) override;

    /** Appends a line to the file in one write, without the lock that logMessage takes, without a
        cut and without allocating: for a thread that must not wait or cut, such as the crash
        report's in a fatal signal or a stuck shut-down's. Any thread; safe in a signal handler. */
    void writeAtOnce (const char* text, size_t length) noexcept;

private:
    /** Writes a line without a cut; the caller holds writeLock. */
    void appendLine (const juce::String& line);

    /** Cuts the log to its newest keepBytes, or leaves it whole and fails with why not. */
    juce::Result cut();

    /** Reads the log's newest keepBytes as they were at the snapshot's size. */
    juce::Result readTail (juce::int64 snapshot, juce::MemoryBlock& tail);

    /** Adds the lines written since the snapshot to the copy and renames it over the log, once it
        is known to be whole; the caller holds writeLock. */
    juce::Result replaceWithCopy (const juce::File& copy, juce::int64 snapshot, juce::int64 kept);

    void cutOrPostpone();

    const juce::int64 maxBytes, keepBytes;
    const std::string filePath; // for writeAtOnce, which may not convert it
    juce::CriticalSection writeLock;
    std::atomic<juce::int64> size{ 0 };

    // The size past which the next cut is made: maxBytes, or further after a failed cut.
    std::atomic<juce::int64> cutAt{ 0 };

    // Read by any thread that writes a line, written by the thread that cuts.
    std::atomic<bool> isCutting{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoundedFileLogger)
};

} // namespace glim
