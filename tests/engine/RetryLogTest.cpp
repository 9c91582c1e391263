#include "engine/RetryLog.h"

#include <gtest/gtest.h>

namespace
{
using glim::RetryLog;

struct Attempt
{
    std::vector<const char*> lines; // an empty list stands for finish()
};

const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

std::vector<juce::String> logOf (const std::vector<Attempt>& attempts)
{
    std::vector<juce::String> written;
    RetryLog log ([&] (const juce::String& line) { written.push_back (line); });

    for (const auto& attempt : attempts)
    {
        if (attempt.lines.empty())
        {
            log.finish();
            continue;
        }

        log.beginAttempt();

        for (const auto* line : attempt.lines)
            log.write (line);

        log.endAttempt();
    }

    return written;
}

std::vector<juce::String> lines (std::initializer_list<juce::String> l)
{
    return l;
}
} // namespace

TEST (RetryLog, RepeatedAttemptsAreCountedAndSummedUpWhenTheOutcomeChanges)
{
    const Attempt noPort{ { "MODE SWITCH", "MCU port closed: (none)" } };
    const Attempt blocked{ { "MODE SWITCH", "MCU port closed: (none)", "BLOCKED: LP" } };
    const Attempt opened{ { "MODE SWITCH", "MCU port closed: (none)", "MCU input opened: P" } };
    const Attempt stop{ {} };

    struct Case
    {
        const char* name;
        std::vector<Attempt> attempts;
        std::vector<juce::String> expected;
    };

    const Case cases[] = {
        { "one attempt", { noPort }, lines ({ "MODE SWITCH", "MCU port closed: (none)" }) },
        { "repeats then success",
          { noPort, noPort, noPort, opened },
          lines ({ "MODE SWITCH", "MCU port closed: (none)", "MODE SWITCH " + ellipsis + " repeated 2 times",
                   "MODE SWITCH", "MCU port closed: (none)", "MCU input opened: P" }) },
        { "one repeat",
          { noPort, noPort, stop },
          lines (
              { "MODE SWITCH", "MCU port closed: (none)", "MODE SWITCH " + ellipsis + " repeated 1 time" }) },
        { "outcome changes back and forth",
          { noPort, blocked, blocked, noPort },
          lines ({ "MODE SWITCH", "MCU port closed: (none)", "MODE SWITCH", "MCU port closed: (none)",
                   "BLOCKED: LP", "MODE SWITCH " + ellipsis + " repeated 1 time", "MODE SWITCH",
                   "MCU port closed: (none)" }) },
        { "retries stop and start again",
          { noPort, noPort, stop, noPort },
          lines ({ "MODE SWITCH", "MCU port closed: (none)", "MODE SWITCH " + ellipsis + " repeated 1 time",
                   "MODE SWITCH", "MCU port closed: (none)" }) },
        { "no repeats, nothing to sum up",
          { noPort, stop, stop },
          lines ({ "MODE SWITCH", "MCU port closed: (none)" }) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (logOf (c.attempts), c.expected) << c.name;
}

TEST (RetryLog, LinesOutsideAnAttemptGoStraightThrough)
{
    std::vector<juce::String> written;
    RetryLog log ([&] (const juce::String& line) { written.push_back (line); });

    log.write ("MCU port closed: P");
    EXPECT_EQ (written, lines ({ "MCU port closed: P" }));

    log.beginAttempt();
    log.write ("MODE SWITCH");
    EXPECT_EQ (written.size(), 1u) << "an attempt's lines wait for its end";
    log.endAttempt();
    EXPECT_EQ (written.back(), "MODE SWITCH");
}
