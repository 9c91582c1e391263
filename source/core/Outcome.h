#pragma once

#include <string>
#include <utility>

namespace glim
{

/**
    Whether an operation went well, and if not, why: juce::Result's shape for the code written
    with std:: only (core, and the command line, read before the application object exists), so
    that both read the same way. ok() went well; fail (message) did not, and says why in a few words.

    A value; any thread.
*/
class Outcome
{
public:
    static Outcome ok() { return Outcome (std::string()); }

    /** A failure; its message is never empty (as juce::Result's). */
    static Outcome fail (std::string errorMessage)
    {
        return Outcome (errorMessage.empty() ? std::string ("Unknown Error") : std::move (errorMessage));
    }

    bool wasOk() const noexcept { return message.empty(); }
    bool failed() const noexcept { return ! wasOk(); }

    explicit operator bool() const noexcept { return wasOk(); }
    bool operator!() const noexcept { return failed(); }

    /** Why it failed, or empty when it went well. */
    const std::string& getErrorMessage() const noexcept { return message; }

    bool operator== (const Outcome& other) const noexcept { return message == other.message; }
    bool operator!= (const Outcome& other) const noexcept { return message != other.message; }

private:
    explicit Outcome (std::string messageToUse)
        : message (std::move (messageToUse))
    {
    }

    std::string message;
};

} // namespace glim
