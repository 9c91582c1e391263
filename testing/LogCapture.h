#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace glim::testing_support
{

/** Collects the lines written to JUCE's logger while it exists, without appLog's time stamp. */
class LogCapture : public juce::Logger
{
public:
    LogCapture()
        : previous (juce::Logger::getCurrentLogger())
    {
        juce::Logger::setCurrentLogger (this);
    }

    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override
    {
        // "HH:MM:SS.mmm  " starts appLog lines; the MCU traffic lines have none.
        const bool stamped = message.length() >= 14 && message[2] == ':' && message[8] == '.';
        const std::lock_guard<std::mutex> guard (lock);
        lines.add (stamped ? message.substring (14) : message);
    }

    /** The lines so far, emptying the capture. */
    juce::StringArray take()
    {
        const std::lock_guard<std::mutex> guard (lock);
        auto result = lines;
        lines.clear();
        return result;
    }

private:
    juce::Logger* previous;
    std::mutex lock;
    juce::StringArray lines;
};

} // namespace glim::testing_support
