#pragma once

#include <juce_core/juce_core.h>

namespace glim
{

/**
    Who holds the framework's single-instance lock: a window-less start that meets another
    instance names it. The lock is the one juce::JUCEApplicationBase takes before the application
    starts, an fcntl lock on a file of its own. Any thread.
*/
class SingleInstanceLock
{
public:
    /** The file that juce::JUCEApplicationBase locks for an application of this name. */
    static juce::File getLockFile (const juce::String& applicationName);

    /** The process that holds a lock on the file, or 0 when none does or it cannot be told. Not for
        the process that holds it: closing the file would drop that process's fcntl locks. */
    static int findHolder (const juce::File& lockFile);
};

} // namespace glim
