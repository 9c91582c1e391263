#include "app/SingleInstanceLock.h"

#if JUCE_LINUX || JUCE_BSD
#include <fcntl.h>
#include <unistd.h>
#endif

namespace glim
{

juce::File SingleInstanceLock::getLockFile (const juce::String& applicationName)
{
    // Where JUCE's InterProcessLock keeps the lock of JUCEApplicationBase ("juceAppLock_" + name).
    juce::File folder ("/var/tmp");

    if (! folder.isDirectory())
        folder = juce::File ("/tmp");

    return folder.getChildFile ("juceAppLock_" + applicationName);
}

int SingleInstanceLock::findHolder (const juce::File& lockFile)
{
#if JUCE_LINUX || JUCE_BSD
    const auto handle = open (lockFile.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (handle < 0)
        return 0;

    struct flock lock
    {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const auto asked = fcntl (handle, F_GETLK, &lock);
    close (handle);

    return asked == 0 && lock.l_type != F_UNLCK ? (int) lock.l_pid : 0;
#else
    juce::ignoreUnused (lockFile);
    return 0;
#endif
}

} // namespace glim
