#include "app/AppLog.h"

#include <cstdlib>
#include <cxxabi.h>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <execinfo.h>
#endif

namespace glim
{

juce::String makeFrameReadable (const juce::String& frame)
{
    const auto open = frame.indexOfChar ('(');
    const auto plus = frame.indexOfChar (open, '+');
    const auto close = frame.indexOfChar (open, ')');

    if (open < 0 || plus <= open + 1 || close < plus)
        return frame;

    const auto symbol = frame.substring (open + 1, plus);
    int status = -1;
    char* demangled = abi::__cxa_demangle (symbol.toRawUTF8(), nullptr, nullptr, &status);
    const juce::String name = status == 0 && demangled != nullptr ? juce::String (demangled) : symbol;
    std::free (demangled);

    return name + frame.substring (plus, close) + "  (" + frame.substring (0, open) + ")"
           + frame.substring (close + 1);
}

void crashHandler (void*)
{
    juce::String report ("*** FATAL CRASH ***\n");

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    // The app exports its symbols (-rdynamic), so that the frames of its own code carry names.
    void* frames[128];
    const auto count = backtrace (frames, (int) std::size (frames));

    if (char** symbols = backtrace_symbols (frames, count))
    {
        for (int i = 0; i < count; ++i)
            report << juce::String (i).paddedLeft (' ', 3) << ": " << makeFrameReadable (symbols[i]) << "\n";

        std::free (symbols);
    }
#else
    report << juce::SystemStats::getStackBacktrace();
#endif

    // The report carries no stamp: it is written while the process is dying.
    juce::Logger::writeToLog (report);
}

} // namespace glim
