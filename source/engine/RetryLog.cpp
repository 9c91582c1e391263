#include "engine/RetryLog.h"

namespace glim
{

RetryLog::RetryLog (Writer writerToUse)
    : writer (std::move (writerToUse))
{
}

void RetryLog::beginAttempt()
{
    inAttempt = true;
    currentAttempt.clear();
}

void RetryLog::write (const juce::String& line)
{
    if (inAttempt)
        currentAttempt.push_back (line);
    else
        writer (line);
}

void RetryLog::endAttempt()
{
    inAttempt = false;

    if (hasLastAttempt && currentAttempt == lastAttempt)
    {
        ++repeats;
        return;
    }

    writeRepeats();

    for (const auto& line : currentAttempt)
        writer (line);

    std::swap (lastAttempt, currentAttempt);
    hasLastAttempt = true;
}

void RetryLog::finish()
{
    writeRepeats();
    lastAttempt.clear();
    hasLastAttempt = false;
}

void RetryLog::writeRepeats()
{
    if (repeats > 0 && ! lastAttempt.empty())
        writer (lastAttempt.front() + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\xa6 repeated "))
                + juce::String (repeats) + (repeats == 1 ? " time" : " times"));

    repeats = 0;
}

} // namespace glim
