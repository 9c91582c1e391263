#pragma once

#include <juce_core/juce_core.h>

namespace glim
{

/** A log text whose non-ASCII characters (arrows, dashes) are written as UTF-8 bytes: JUCE reads
    a plain char* as ASCII. */
juce::String utf8 (const char* text);

/** The time stamp that starts every application log line: "HH:MM:SS.mmm  " (local time). */
juce::String makeLogStamp (const juce::Time& time);

/** Writes one time-stamped line to JUCE's current logger (the application log in the app, a
    capture in tests and the scenario runner). Any thread but the audio thread. */
void appLog (const juce::String& message);

/** The application log file: <user application data>/Lumigrid/Lumigrid.log (ProductInfo::storageName). */
juce::File getAppLogFile();

} // namespace glim
