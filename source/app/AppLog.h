#pragma once

#include "core/LogLine.h"

/** Installed with juce::SystemStats::setApplicationCrashHandler: writes the crash report. */
void crashHandler (void* exceptionInfo);
