#include "app/BoundedFileLogger.h"

#include <juce_events/juce_events.h>

BoundedFileLogger::BoundedFileLogger (const juce::File& file, const juce::String& welcomeMessage,
                                      juce::int64 maxBytesToUse, juce::int64 keepBytesToUse)
    : juce::FileLogger (file, welcomeMessage, keepBytesToUse)
    , maxBytes (maxBytesToUse)
    , keepBytes (keepBytesToUse)
{
    size = file.getSize();
}

void BoundedFileLogger::logMessage (const juce::String& message)
{
    {
        const juce::ScopedLock lock (writeLock);
        juce::FileLogger::logMessage (message);
        size +=
            (juce::int64) message.getNumBytesAsUTF8() + (juce::int64) juce::String (juce::newLine).length();
    }

    // A line from the MIDI thread never waits for the cut: the next message-thread line (the rate
    // line comes every second) makes it.
    if (size.load() > maxBytes && ! isCutting && juce::MessageManager::existsAndIsCurrentThread())
        cut();
}

void BoundedFileLogger::cut()
{
    const juce::ScopedValueSetter<bool> cutting (isCutting, true);
    const auto& file = getLogFile();
    const auto snapshot = file.getSize();
    const auto copy = file.getSiblingFile (file.getFileName() + ".cut");
    juce::MemoryBlock tail;

    {
        juce::FileInputStream in (file);

        if (! in.openedOk())
        {
            size = snapshot; // no log file to cut (its folder may be unusable): count afresh
            return;
        }

        const auto start = juce::jmax ((juce::int64) 0, snapshot - keepBytes);
        in.setPosition (start);
        in.readIntoMemoryBlock (tail, (ssize_t) (snapshot - start));
    }

    // Whole lines only: the kept part starts after the first line break.
    const auto* bytes = static_cast<const char*> (tail.getData());
    size_t from = 0;

    while (from < tail.getSize() && bytes[from] != '\n')
        ++from;

    from = juce::jmin (from + 1, tail.getSize());

    if (! copy.replaceWithData (bytes + from, tail.getSize() - from))
        return;

    const juce::ScopedLock lock (writeLock);
    const auto now = file.getSize();

    if (now > snapshot)
    {
        juce::FileInputStream in (file);
        juce::FileOutputStream out (copy);

        if (in.openedOk() && out.openedOk())
        {
            in.setPosition (snapshot);
            out.writeFromInputStream (in, now - snapshot);
        }
    }

    if (copy.moveFileTo (file))
        size = file.getSize();
    else
        copy.deleteFile();
}
