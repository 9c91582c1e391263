#pragma once

#include <juce_core/juce_core.h>

namespace glim
{

/**
    Keeps a damaged settings file from the XML parser and from being overwritten. Before the
    file's PropertiesFile is made, check() reads it through SavedXmlCheck and parses it; a file
    that fails is moved beside itself as NAME.bad and a warning naming it goes to the log, so
    the app starts on defaults and the damaged file is kept. A file that parses but holds a bad
    value is copied with keepCopy(), as its owner repairs the value and will save over it.

    Message thread.
*/
class SettingsFileGuard
{
public:
    /** The root tag of every file JUCE's PropertiesFile writes. */
    static constexpr const char* propertiesTag = "PROPERTIES";

    /** The key under which juce::StandalonePluginHolder keeps the processor's state, encoded by
        juce::MemoryBlock::toBase64Encoding as "SIZE.CHARS". */
    static constexpr const char* holderStateKey = "filterState";

    /** True when the file is absent or sound; otherwise moves it to NAME.bad, logs and returns false. */
    static bool check (const juce::File& file);

    /** Whether the file is absent or sound; if not, fails with what is wrong with it. */
    static juce::Result examine (const juce::File& file);

    /** Copies the file to NAME.bad and logs the problem; the file stays in use. */
    static void keepCopy (const juce::File& file, const juce::String& problem);

    /** NAME.bad beside the file. */
    static juce::File getBadFile (const juce::File& file);
};

} // namespace glim
