#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace glim
{

/**
    The log of an attempt retried every tick (opening the DAW port while it is missing, unnamed
    or refused). An attempt's lines are written when they differ from the last attempt's; an
    attempt that ends as the last one did is only counted, and the count goes out as one line
    ("FIRST LINE … repeated N times") before the next different attempt's lines, or when the
    retries stop (finish). Lines written outside an attempt go straight through.

    Message thread.
*/
class RetryLog
{
public:
    using Writer = std::function<void (const juce::String&)>;

    explicit RetryLog (Writer writer);

    void beginAttempt();

    /** Part of the current attempt, or written at once outside an attempt. */
    void write (const juce::String& line);

    void endAttempt();

    /** The retries stopped: writes the count of repeats not yet written. */
    void finish();

private:
    void writeRepeats();

    Writer writer;
    std::vector<juce::String> lastAttempt, currentAttempt;
    bool inAttempt = false;
    bool hasLastAttempt = false;
    int repeats = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RetryLog)
};

} // namespace glim
