#include "app/CommandLine.h"

#include <gtest/gtest.h>

using glim::CommandLine;
using Request = CommandLine::Request;

TEST (CommandLine, ReadsTheRequestFromTheArguments)
{
    struct Case
    {
        std::vector<std::string> arguments;
        Request request;
        std::string rejectedOption;
    };

    const Case cases[] = {
        { {}, Request::runApp, "" },
        { { "--version" }, Request::showVersion, "" },
        { { "--help" }, Request::showHelp, "" },
        { { "--version", "--help" }, Request::showHelp, "" },
        { { "--help", "--version" }, Request::showHelp, "" },
        { { "--version", "--version" }, Request::showVersion, "" },
        { { "--verbose" }, Request::rejectOption, "--verbose" },
        { { "-h" }, Request::rejectOption, "-h" },
        { { "--Version" }, Request::rejectOption, "--Version" },
        { { "--version=2" }, Request::rejectOption, "--version=2" },
        { { "--" }, Request::rejectOption, "--" },
        { { "--help", "-x" }, Request::rejectOption, "-x" },
        { { "-x", "--help" }, Request::rejectOption, "-x" },
        { { "-a", "-b" }, Request::rejectOption, "-a" },
        { { "session.txt" }, Request::runApp, "" },
        { { "-" }, Request::runApp, "" },
        { { "" }, Request::runApp, "" },
        { { "version" }, Request::runApp, "" },
        { { "--juce-gtkwebkitfork-child" }, Request::runApp, "" },
        { { "--juce-gtkwebkitfork-child", "--version" }, Request::showVersion, "" },
    };

    for (const auto& c : cases)
    {
        std::string shown;
        for (const auto& argument : c.arguments)
            shown += "[" + argument + "]";

        const auto commandLine = CommandLine::parse (c.arguments);
        EXPECT_EQ (commandLine.getRequest(), c.request) << shown;
        EXPECT_EQ (commandLine.getRejectedOption(), c.rejectedOption) << shown;
    }
}

namespace
{
CommandLine::Context makeContext()
{
    return { "glimmerbar",
             "Glimmerbar",
             "4.5.6",
             "~/.config/Lumigrid/Lumigrid.log",
             "~/.Lumigrid/Lumigrid.settings",
             "~/.Lumigrid/Lumigrid.mcu",
             "/opt/gb/share/doc/glimmerbar/README.md" };
}
} // namespace

TEST (CommandLine, AnswersEachRequestOnItsStreamWithItsExitStatus)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool toStandardError;
        int exitStatus;
    };

    const Case cases[] = {
        { { "--version" }, false, 0 },
        { { "--help" }, false, 0 },
        { { "--nonsense" }, true, 2 },
    };

    for (const auto& c : cases)
    {
        const auto reply = CommandLine::parse (c.arguments).makeReply (makeContext());
        EXPECT_EQ (reply.toStandardError, c.toStandardError) << c.arguments[0];
        EXPECT_EQ (reply.exitStatus, c.exitStatus) << c.arguments[0];
        EXPECT_FALSE (reply.text.empty()) << c.arguments[0];
        EXPECT_EQ (reply.text.back(), '\n') << c.arguments[0];
    }
}

TEST (CommandLine, VersionIsTheProductNameAndVersionOnOneLine)
{
    const auto reply = CommandLine::parse ({ "--version" }).makeReply (makeContext());
    EXPECT_EQ (reply.text, "Glimmerbar 4.5.6\n");
}

TEST (CommandLine, UsageNamesTheOptionsAndWhereTheFilesAre)
{
    const auto context = makeContext();
    const auto usage = CommandLine::makeUsage (context);

    EXPECT_EQ (usage.rfind ("Usage: glimmerbar [--help | --version]\n", 0), 0u) << usage;

    for (const auto& expected : { std::string ("  --help "), std::string ("  --version "), context.logFile,
                                  context.settingsFile, context.dawSettingsFile, context.readme })
        EXPECT_NE (usage.find (expected), std::string::npos) << expected;

    EXPECT_EQ (CommandLine::parse ({ "--help" }).makeReply (context).text, usage);
}

TEST (CommandLine, RejectionNamesTheOptionBeforeTheUsage)
{
    const auto context = makeContext();
    const auto reply = CommandLine::parse ({ "--colour" }).makeReply (context);

    EXPECT_EQ (reply.text, "glimmerbar: unknown option '--colour'\n\n" + CommandLine::makeUsage (context));
}

TEST (CommandLine, RunningTheAppNeedsNoReply)
{
    const auto reply = CommandLine::parse ({}).makeReply (makeContext());
    EXPECT_TRUE (reply.text.empty());
    EXPECT_EQ (reply.exitStatus, 0);
}
