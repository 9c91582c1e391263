#include "app/AppLog.h"

juce::String makeLogStamp (const juce::Time& time)
{
    return juce::String::formatted ("%02d:%02d:%02d.%03d  ", time.getHours(), time.getMinutes(),
                                    time.getSeconds(), time.getMilliseconds());
}

void appLog (const juce::String& message)
{
    const auto now = juce::Time::getCurrentTime();
    juce::Logger::writeToLog (makeLogStamp (now) + message);
}

void crashHandler (void*)
{
    // The report carries no stamp: it is written while the process is dying.
    juce::Logger::writeToLog ("*** FATAL CRASH ***\n" + juce::SystemStats::getStackBacktrace());
}

juce::File getAppLogFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Lumigrid")
        .getChildFile ("Lumigrid.log");
}
