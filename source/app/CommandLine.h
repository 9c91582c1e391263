#pragma once

#include <string>
#include <vector>

namespace glim
{

/**
    What the command line asks for, and the text that answers it. Read before the application
    object exists, so that --help and --version need no display and never meet the single-instance
    lock. Pure value; called once, on the main thread, at start-up.
*/
class CommandLine
{
public:
    enum class Request
    {
        runApp,
        showVersion,
        showHelp,
        rejectOption
    };

    /** What the answers name: the command, the product and its version, and where the files are. */
    struct Context
    {
        std::string programName;
        std::string productName;
        std::string version;
        std::string logFile;
        std::string settingsFile;
        std::string dawSettingsFile;
        std::string readme;
    };

    /** What to print, where, and the process's exit status. */
    struct Reply
    {
        std::string text;
        bool toStandardError = false;
        int exitStatus = 0;
    };

    /** Reads the arguments that follow the program's name. Any option that is not understood wins,
        then --help, then --version; arguments that are not options are left to the app. */
    static CommandLine parse (const std::vector<std::string>& arguments);

    Request getRequest() const noexcept { return request; }

    /** The first option not understood, or empty. */
    const std::string& getRejectedOption() const noexcept { return rejectedOption; }

    /** The answer to a request other than runApp. */
    Reply makeReply (const Context& context) const;

    /** The short usage: the options and where the files are. */
    static std::string makeUsage (const Context& context);

private:
    CommandLine (Request, std::string rejectedOption);

    Request request;
    std::string rejectedOption;
};

} // namespace glim
