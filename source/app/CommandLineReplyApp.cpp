/*
 * Prints the command-line reply once the framework starts this application object. The reply is
 * made only then, written and flushed, and the process quits with the reply's status. When the
 * write fails, it quits with the failure reply that CommandLine builds from errno's text.
 */
#include "app/CommandLineReplyApp.h"

#include "core/ProductInfo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace glim
{

CommandLineReplyApp::CommandLineReplyApp (std::string programNameToUse,
                                          std::function<CommandLine::Reply()> makeReplyToUse)
    : programName (std::move (programNameToUse))
    , makeReply (std::move (makeReplyToUse))
{
}

const juce::String CommandLineReplyApp::getApplicationName()
{
    return ProductInfo::title;
}

const juce::String CommandLineReplyApp::getApplicationVersion()
{
    return ProductInfo::version;
}

void CommandLineReplyApp::initialise (const juce::String&)
{
    const auto reply = makeReply();
    auto* stream = reply.toStandardError ? stderr : stdout;

    // A buffered write fails only at the flush.
    if (std::fputs (reply.text.c_str(), stream) >= 0 && std::fflush (stream) == 0)
    {
        setApplicationReturnValue (reply.exitStatus);
    }
    else
    {
        // errno is read straight after the failed fputs or fflush. The failure text goes to
        // standard error even when the reply was meant for standard output.
        const auto failure = CommandLine::makeWriteFailure (programName, std::strerror (errno), reply);
        std::fputs (failure.text.c_str(), stderr);
        setApplicationReturnValue (failure.exitStatus);
    }

    quit();
}

} // namespace glim
