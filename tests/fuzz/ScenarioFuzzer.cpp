// The scenario runner's parser and commands fed arbitrary text: a bad line ends the run with its
// error status, never a crash. Lines that ask for more work than a fuzz input should take (many
// ticks or long audio) are skipped, so that a slow input means a fault and not a long scenario.
#include "FuzzSupport.h"
#include "ScenarioRunner.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace
{
constexpr int maxWorkDigits = 3;

/** True when an "audio" or "tick" line has a number of more than maxWorkDigits digits. */
bool asksForLongWork (const std::string& text)
{
    std::istringstream lines (text);
    std::string line;

    while (std::getline (lines, line))
    {
        std::istringstream words (line);
        std::string command, word;
        words >> command;

        if (command != "audio" && command != "tick")
            continue;

        while (words >> word)
            if (word.size() > (size_t) maxWorkDigits
                && word.find_first_not_of ("0123456789") == std::string::npos)
                return true;
    }

    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialiseJuce();

    const std::string text ((const char*) data, size);

    if (asksForLongWork (text))
        return -1; // not added to the corpus

    std::istringstream scenario (text);
    std::ostringstream out, errors;
    const auto status = [&]
    {
        ScenarioRunner runner (out, errors);
        return runner.run (scenario, "fuzz");
    }();

    fuzz::check (status == 0 || status == ScenarioRunner::exitScenarioError, "an unknown exit status");
    fuzz::check ((status == 0) == errors.str().empty(),
                 "an error without its status, or a status without its error");
    return 0;
}
