#include "app/AppLog.h"

void crashHandler (void*)
{
    // The report carries no stamp: it is written while the process is dying.
    juce::Logger::writeToLog ("*** FATAL CRASH ***\n" + juce::SystemStats::getStackBacktrace());
}
