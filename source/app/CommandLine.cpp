#include "app/CommandLine.h"

#include <utility>

namespace glim
{

namespace
{
const std::string helpOption = "--help";
const std::string versionOption = "--version";

// JUCE's own arguments (such as its web-view child process flag) are its business, not an error.
const std::string frameworkOptionPrefix = "--juce-";

bool isOption (const std::string& argument)
{
    return argument.size() > 1 && argument[0] == '-';
}

bool isFrameworkOption (const std::string& argument)
{
    return argument.compare (0, frameworkOptionPrefix.size(), frameworkOptionPrefix) == 0;
}
} // namespace

CommandLine::CommandLine (Request requestToUse, std::string rejected)
    : request (requestToUse)
    , rejectedOption (std::move (rejected))
{
}

CommandLine CommandLine::parse (const std::vector<std::string>& arguments)
{
    bool wantsHelp = false;
    bool wantsVersion = false;

    for (const auto& argument : arguments)
    {
        if (argument == helpOption)
            wantsHelp = true;
        else if (argument == versionOption)
            wantsVersion = true;
        else if (isOption (argument) && ! isFrameworkOption (argument))
            return CommandLine (Request::rejectOption, argument);
    }

    if (wantsHelp)
        return CommandLine (Request::showHelp, {});

    if (wantsVersion)
        return CommandLine (Request::showVersion, {});

    return CommandLine (Request::runApp, {});
}

std::string CommandLine::makeUsage (const Context& context)
{
    return "Usage: " + context.programName + " [" + helpOption + " | " + versionOption + "]\n" + "\n"
           + "Turns a Novation Launchpad into a level meter. Without options it opens its window;\n"
           + "only one instance runs at a time.\n" + "\n" + "Options:\n" + "  " + helpOption
           + "      print this usage and exit\n" + "  " + versionOption + "   print the version and exit\n"
           + "\n" + "Files:\n" + "  log                " + context.logFile + "\n" + "  settings           "
           + context.settingsFile + "\n" + "  DAW-mode settings  " + context.dawSettingsFile + "\n"
           + "  README             " + context.readme + "\n";
}

CommandLine::Reply CommandLine::makeReply (const Context& context) const
{
    switch (request)
    {
        case Request::showVersion:
            return { context.productName + " " + context.version + "\n", false, 0 };

        case Request::showHelp:
            return { makeUsage (context), false, 0 };

        case Request::rejectOption:
            return { context.programName + ": unknown option '" + rejectedOption + "'\n\n"
                         + makeUsage (context),
                     true, 2 };

        case Request::runApp:
            break;
    }

    return {};
}

} // namespace glim
