#pragma once

#include "core/LogLine.h"

namespace glim
{

/** Installed with juce::SystemStats::setApplicationCrashHandler: writes the crash report, one
    readable frame a line. */
void crashHandler (void* exceptionInfo);

/** One frame of backtrace_symbols ("FILE(SYMBOL+OFFSET) [ADDRESS]") with its C++ name
    demangled: "SYMBOL+OFFSET  (FILE) [ADDRESS]"; a frame without a name comes back unchanged. */
juce::String makeFrameReadable (const juce::String& frame);

} // namespace glim
