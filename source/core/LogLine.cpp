#include "core/LogLine.h"

#include "core/ProductInfo.h"

namespace glim
{

juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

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
