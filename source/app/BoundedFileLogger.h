#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/**
    The application log file, kept bounded while the app runs as well as at start: when it grows
    past maxBytes, it is cut to its newest keepBytes, at a line start.

    Lines come from the message thread and the DAW port's MIDI thread. The cut runs only on the
    message thread, and does its file work (reading the tail, writing the copy) outside the lock
    the writers take; under the lock it only appends what was written meanwhile and renames the
    copy over the log, so a writer never waits for more than a line's worth of file work.
*/
class BoundedFileLogger : public juce::FileLogger
{
public:
    static constexpr juce::int64 defaultMaxBytes = 1024 * 1024;
    static constexpr juce::int64 defaultKeepBytes = 128 * 1024;

    BoundedFileLogger (const juce::File& file, const juce::String& welcomeMessage,
                       juce::int64 maxBytes = defaultMaxBytes, juce::int64 keepBytes = defaultKeepBytes);

    /** Any thread but the audio thread. */
    void logMessage (const juce::String& message) override;

private:
    void cut();

    const juce::int64 maxBytes, keepBytes;
    juce::CriticalSection writeLock;
    std::atomic<juce::int64> size{ 0 };
    bool isCutting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoundedFileLogger)
};
