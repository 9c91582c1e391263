#include "core/LogLine.h"

#include "core/ProductInfo.h"

namespace glim
{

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

juce::File getAppLogFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (ProductInfo::storageName)
        .getChildFile (juce::String (ProductInfo::storageName) + ".log");
}

} // namespace glim
