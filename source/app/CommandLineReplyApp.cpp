#include "app/CommandLineReplyApp.h"

#include "core/ProductInfo.h"

#include <cstdio>

namespace glim
{

CommandLineReplyApp::CommandLineReplyApp (std::function<CommandLine::Reply()> makeReplyToUse)
    : makeReply (std::move (makeReplyToUse))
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
    std::fputs (reply.text.c_str(), stream);
    std::fflush (stream);
    setApplicationReturnValue (reply.exitStatus);
    quit();
}

} // namespace glim
