#pragma once

#include <juce_core/juce_core.h>

/** The time stamp that starts every application log line: "HH:MM:SS.mmm  " (local time). */
juce::String makeLogStamp (const juce::Time& time);

/** Writes one time-stamped line to the application log. Any thread but the audio thread. */
void appLog (const juce::String& message);

/** Installed with juce::SystemStats::setApplicationCrashHandler: writes the crash report. */
void crashHandler (void* exceptionInfo);

/** The application log file: <user application data>/Lumigrid/Lumigrid.log. */
juce::File getAppLogFile();
