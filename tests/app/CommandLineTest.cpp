/*
 * Checks glim::CommandLine, which turns the program's arguments into one Request (open the window,
 * run headless, list devices, show help or version, or reject an option) and then turns that
 * request into a Reply of text, target stream and exit status. Most tests are tables: each case
 * goes through the local parse helper and is checked with getRequest, getRejectedOption,
 * getProblem or getOverrides. makeReply and makeUsage build text from a Context of program name,
 * product name, version and file paths, and makeWriteFailure replaces a reply that could not be
 * written. parse takes the machine's audio device types as a callable, so a test can count how
 * often parsing asks for them.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <functional>

using glim::CommandLine;
using Request = CommandLine::Request;

namespace
{
/** Reads the arguments on a machine with the audio device types ALSA and JACK. */
CommandLine parse (const std::vector<std::string>& arguments)
{
    // The lambda supplies the audio device types for --audio-device checks. The counting test
    // below shows that parse calls it only when that option is given. A fixed pair of types keeps
    // messages such as "takes one of the types ALSA, JACK" predictable.
    return CommandLine::parse (arguments, [] { return std::vector<std::string>{ "ALSA", "JACK" }; });
}
} // namespace

// The table shows an order of precedence: a later --help wins over --version, --version wins over
// --list-devices, and --list-devices wins over --headless. The first unknown option is rejected
// wherever it stands, even before or after --help. Matching is exact and case-sensitive, so
// "--Version", "--version=2" and a bare "--" are refused. Arguments that do not start with "-", a
// lone "-" and an empty string are passed over. The "--juce-gtkwebkitfork-child" flag is let
// through without changing the request.
TEST (CommandLine, ReadsTheRequestFromTheArguments)
{
    struct Case
    {
        std::vector<std::string> arguments;
        Request request;
        // Stays empty unless the request is rejectOption.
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
        { { "--headless" }, Request::runHeadless, "" },
        { { "--list-devices" }, Request::listDevices, "" },
        { { "--list-devices", "--headless" }, Request::listDevices, "" },
        { { "--list-devices", "--version" }, Request::showVersion, "" },
        { { "--headless", "--help" }, Request::showHelp, "" },
        { { "--headless", "--mono", "--mode", "daw" }, Request::runHeadless, "" },
        { { "--headless=1" }, Request::rejectOption, "--headless=1" },
        { { "--headless", "--verbose" }, Request::rejectOption, "--verbose" },
    };

    for (const auto& c : cases)
    {
        // Builds a bracketed listing of the case's arguments for failure messages, so an empty
        // argument still shows as "[]". For example, {"--help", "-x"} shows as "[--help][-x]".
        std::string shown;
        for (const auto& argument : c.arguments)
            shown += "[" + argument + "]";

        const auto commandLine = parse (c.arguments);
        EXPECT_EQ (commandLine.getRequest(), c.request) << shown;
        EXPECT_EQ (commandLine.getRejectedOption(), c.rejectedOption) << shown;
    }
}

namespace
{
// In order: the program name, used in the usage lines and as the prefix of error messages; the
// product name and version, printed by --version; and the log, settings, DAW-mode settings and
// README paths that the usage's Files section prints verbatim.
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

// --version and --help answer on standard output with status 0, and an unknown option answers on
// standard error with status 2. Every reply text ends in a newline, so the caller can write it as
// it is. The first argument labels a failing case.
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
        const auto reply = parse (c.arguments).makeReply (makeContext());
        EXPECT_EQ (reply.toStandardError, c.toStandardError) << c.arguments[0];
        EXPECT_EQ (reply.exitStatus, c.exitStatus) << c.arguments[0];
        EXPECT_FALSE (reply.text.empty()) << c.arguments[0];
        EXPECT_EQ (reply.text.back(), '\n') << c.arguments[0];
    }
}

// The version reply is the product name, one space, the version and a newline. With this context
// that is the product name followed by " 4.5.6\n".
TEST (CommandLine, VersionIsTheProductNameAndVersionOnOneLine)
{
    const auto reply = parse ({ "--version" }).makeReply (makeContext());
    EXPECT_EQ (reply.text, "Glimmerbar 4.5.6\n");
}

TEST (CommandLine, UsageNamesTheOptionsAndWhereTheFilesAre)
{
    const auto context = makeContext();
    // makeUsage is static and needs only the Context. That lets the rejection tests below rebuild
    // the same usage text without parsing anything.
    const auto usage = CommandLine::makeUsage (context);

    // The expected text pins the layout: each option description starts at column 24 counted from
    // zero, and wrapped lines are indented to the same column. The four paths are copied from the
    // context unchanged.
    EXPECT_EQ (usage,
               "Usage: glimmerbar [--headless [OPTION...]]\n"
               "       glimmerbar --list-devices | --help | --version\n"
               "\n"
               "Turns a Novation Launchpad into a level meter. Without options it opens its window;\n"
               "only one instance runs at a time.\n"
               "\n"
               "Options:\n"
               "  --headless            run without a window (no display needed), with the devices and\n"
               "                        settings the window saved; Ctrl-C or SIGTERM quits\n"
               "  --list-devices        print the Launchpad outputs, the DAW ports and the audio\n"
               "                        devices, one a line, and exit\n"
               "  --help                print this usage and exit\n"
               "  --version             print the version and exit\n"
               "\n"
               "With --headless, for this run only (nothing is saved):\n"
               "  --launchpad NAME      the Launchpad output (a MIDI output or a JACK port, client:port)\n"
               "  --daw-port NAME       the DAW's Mackie Control port (DAW Meter mode)\n"
               "  --mode audio|daw      Audio Meter or DAW Meter mode\n"
               "  --style NAME          left, center, right, wide, butterfly\n"
               "  --orientation N       0 bottom to top, 1 top to bottom, 2 left to right, 3 right to left\n"
               "  --boost DB            boost in decibels, 0 to 48\n"
               "  --mono                meter the sum of both inputs\n"
               "  --audio-device TYPE:NAME\n"
               "                        the audio device, for example JACK:system\n"
               "\n"
               "Files:\n"
               "  log                ~/.config/Lumigrid/Lumigrid.log\n"
               "  settings           ~/.Lumigrid/Lumigrid.settings\n"
               "  DAW-mode settings  ~/.Lumigrid/Lumigrid.mcu\n"
               "  README             /opt/gb/share/doc/glimmerbar/README.md\n");

    // The --help reply is exactly the usage, with nothing before or after it.
    EXPECT_EQ (parse ({ "--help" }).makeReply (context).text, usage);
}

TEST (CommandLine, RejectionNamesTheOptionBeforeTheUsage)
{
    const auto context = makeContext();
    const auto reply = parse ({ "--colour" }).makeReply (context);

    // A rejection is the program name, ": unknown option '", the argument as given and "'", then a
    // blank line and the full usage.
    EXPECT_EQ (reply.text, "glimmerbar: unknown option '--colour'\n\n" + CommandLine::makeUsage (context));
}

// makeWriteFailure takes the program name, the reason the write failed and the reply that could
// not be written. Its text is "<program>: write error: <reason>\n" on standard error. A successful
// reply's status 0 becomes 1, while a refusal keeps its 2, so a usage error is still reported as
// one.
TEST (CommandLine, AReplyThatCouldNotBeWrittenFailsWithTheReasonOnStandardError)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int exitStatus;
    };

    const Case cases[] = {
        { { "--version" }, 1 },
        { { "--help" }, 1 },
        { { "--nonsense" }, 2 }, // the refusal's own status stays
    };

    for (const auto& c : cases)
    {
        const auto unwritten = parse (c.arguments).makeReply (makeContext());
        const auto failure =
            CommandLine::makeWriteFailure ("glimmerbar", "No space left on device", unwritten);
        EXPECT_EQ (failure.text, "glimmerbar: write error: No space left on device\n") << c.arguments[0];
        EXPECT_TRUE (failure.toStandardError) << c.arguments[0];
        EXPECT_EQ (failure.exitStatus, c.exitStatus) << c.arguments[0];
    }
}

// Running the window gives empty text and status 0, so the caller has nothing to print before
// starting the app.
TEST (CommandLine, RunningTheAppNeedsNoReply)
{
    const auto reply = parse ({}).makeReply (makeContext());
    EXPECT_TRUE (reply.text.empty());
    EXPECT_EQ (reply.exitStatus, 0);
}

// Each case is checked with --headless put in front of it. Both the "--opt value" and
// "--opt=value" forms are accepted. --mode maps audio to 0 and daw to 1, and --style maps left,
// center, right, wide and butterfly to 0 to 4 in the order the usage lists them; both ignore
// letter case. A repeated option keeps its last value. --boost comes back on a half-decibel step:
// 6.3 is stored as 6.5. --audio-device matches its type regardless of case and stores it as the
// lister spells it ("jack" becomes "JACK"). It splits at the first colon, so
// "ALSA:hw:CARD=USB,DEV=0" keeps "hw:CARD=USB,DEV=0" as the device.
TEST (CommandLine, HeadlessTakesEachSettingForThisRun)
{
    using Overrides = CommandLine::Overrides;

    struct Case
    {
        std::vector<std::string> arguments;
        // A predicate over the whole Overrides, so each case checks only the fields it sets.
        std::function<bool (const Overrides&)> holds;
    };

    const Case cases[] = {
        { {},
          [] (const Overrides& o)
          {
              // With --headless alone, every override reads as not set, so the run falls back to
              // the saved settings.
              return ! o.launchpad && ! o.dawPort && ! o.mode && ! o.style && ! o.orientation && ! o.boostDb
                     && ! o.mono && ! o.audioType;
          } },
        { { "--launchpad", "Launchpad S:in" },
          [] (const Overrides& o) { return o.launchpad == "Launchpad S:in"; } },
        { { "--launchpad=Launchpad Mini MK3 LPMiniMK3 MIDI" },
          [] (const Overrides& o) { return o.launchpad == "Launchpad Mini MK3 LPMiniMK3 MIDI"; } },
        { { "--daw-port", "Stand-in DAW:mcu" },
          [] (const Overrides& o) { return o.dawPort == "Stand-in DAW:mcu"; } },
        { { "--mode", "audio" }, [] (const Overrides& o) { return o.mode == 0; } },
        { { "--mode=DAW" }, [] (const Overrides& o) { return o.mode == 1; } },
        { { "--style", "butterfly" }, [] (const Overrides& o) { return o.style == 4; } },
        { { "--style=Left" }, [] (const Overrides& o) { return o.style == 0; } },
        { { "--orientation", "0" }, [] (const Overrides& o) { return o.orientation == 0; } },
        { { "--orientation=3" }, [] (const Overrides& o) { return o.orientation == 3; } },
        { { "--boost", "0" }, [] (const Overrides& o) { return o.boostDb == 0.0f; } },
        { { "--boost", "48" }, [] (const Overrides& o) { return o.boostDb == 48.0f; } },
        { { "--boost=12.5" }, [] (const Overrides& o) { return o.boostDb == 12.5f; } },
        { { "--boost", "6.3" }, [] (const Overrides& o) { return o.boostDb == 6.5f; } },
        { { "--mono" }, [] (const Overrides& o) { return o.mono; } },
        { { "--audio-device", "JACK:system" },
          [] (const Overrides& o) { return o.audioType == "JACK" && o.audioDevice == "system"; } },
        { { "--audio-device=ALSA:hw:CARD=USB,DEV=0" },
          [] (const Overrides& o) { return o.audioType == "ALSA" && o.audioDevice == "hw:CARD=USB,DEV=0"; } },
        { { "--audio-device", "jack:system" },
          [] (const Overrides& o) { return o.audioType == "JACK" && o.audioDevice == "system"; } },
        { { "--mode", "daw", "--mode", "audio" }, [] (const Overrides& o) { return o.mode == 0; } },
    };

    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        // Every case must parse as runHeadless, so --headless is added rather than repeated in the
        // table.
        arguments.insert (arguments.begin(), "--headless");
        const auto commandLine = parse (arguments);
        std::string shown;

        for (const auto& argument : arguments)
            shown += "[" + argument + "]";

        EXPECT_EQ (commandLine.getRequest(), Request::runHeadless)
            << shown << " " << commandLine.getProblem();
        EXPECT_TRUE (c.holds (commandLine.getOverrides())) << shown;
    }
}

// A bad value is reported against the option as it was typed. The separate form names only the
// option ("--mode"), while the "=" form names the whole argument ("--orientation=1.5",
// "--boost="). A missing value and an empty device name have their own messages. --orientation
// takes only the ASCII digits 0 to 3, so non-ASCII digits and decimals are refused. --boost
// refuses values outside 0 to 48, "nan", unit suffixes and an empty value. --mono takes no value,
// so "--mono=yes" is an unknown option. Run-only options without --headless are refused by their
// bare name, the first one found ("--mono" before "--style"). Values are checked even alongside
// --help, so "--help --boost 99" is refused.
TEST (CommandLine, ABadValueOrAWindowRunWithRunOnlySettingsStartsNothing)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string rejected;
        std::string problem;
    };

    const Case cases[] = {
        { { "--headless", "--mode", "video" }, "--mode", "--mode takes audio or daw, not 'video'" },
        { { "--headless", "--mode" }, "--mode", "--mode needs a value" },
        { { "--headless", "--style", "diagonal" },
          "--style",
          "--style takes one of left, center, right, wide, butterfly, not 'diagonal'" },
        { { "--headless", "--orientation", "4" }, "--orientation", "--orientation takes 0 to 3, not '4'" },
        { { "--headless", "--orientation", "-1" }, "--orientation", "--orientation takes 0 to 3, not '-1'" },
        { { "--headless", "--orientation", "\xd9\xa1" }, // Arabic-Indic digit one
          "--orientation",
          "--orientation takes 0 to 3, not '\xd9\xa1'" },
        { { "--headless", "--orientation", "\xb2" },
          "--orientation",
          "--orientation takes 0 to 3, not '\xb2'" },
        { { "--headless", "--orientation=1.5" },
          "--orientation=1.5",
          "--orientation takes 0 to 3, not '1.5'" },
        { { "--headless", "--boost", "48.5" }, "--boost", "--boost takes decibels from 0 to 48, not '48.5'" },
        { { "--headless", "--boost", "-1" }, "--boost", "--boost takes decibels from 0 to 48, not '-1'" },
        { { "--headless", "--boost", "nan" }, "--boost", "--boost takes decibels from 0 to 48, not 'nan'" },
        { { "--headless", "--boost", "6dB" }, "--boost", "--boost takes decibels from 0 to 48, not '6dB'" },
        { { "--headless", "--boost=" }, "--boost=", "--boost takes decibels from 0 to 48, not ''" },
        { { "--headless", "--launchpad=" }, "--launchpad=", "--launchpad needs a device name" },
        { { "--headless", "--daw-port", "" }, "--daw-port", "--daw-port needs a device name" },
        { { "--headless", "--audio-device" }, "--audio-device", "--audio-device needs a value" },
        { { "--headless", "--mode=" }, "--mode=", "--mode takes audio or daw, not ''" },
        { { "--headless", "--audio-device", "system" },
          "--audio-device",
          "--audio-device takes TYPE:NAME (for example JACK:system), not 'system'" },
        { { "--headless", "--audio-device", "JACK:" },
          "--audio-device",
          "--audio-device takes TYPE:NAME (for example JACK:system), not 'JACK:'" },
        { { "--headless", "--audio-device", ":system" },
          "--audio-device",
          "--audio-device takes TYPE:NAME (for example JACK:system), not ':system'" },
        { { "--headless", "--audio-device", "NoSuchType:x" },
          "--audio-device",
          "--audio-device takes one of the types ALSA, JACK, not 'NoSuchType'" },
        { { "--headless", "--audio-device=JACKD:system" },
          "--audio-device=JACKD:system",
          "--audio-device takes one of the types ALSA, JACK, not 'JACKD'" },
        { { "--headless", "--mono=yes" }, "--mono=yes", "unknown option '--mono=yes'" },
        { { "--launchpad", "Launchpad S:in" }, "--launchpad", "--launchpad applies only with --headless" },
        { { "--mono", "--style", "left" }, "--mono", "--mono applies only with --headless" },
        { { "--orientation=2", "session.txt" },
          "--orientation",
          "--orientation applies only with --headless" },
        { { "--help", "--boost", "99" }, "--boost", "--boost takes decibels from 0 to 48, not '99'" },
    };

    for (const auto& c : cases)
    {
        std::string shown;

        for (const auto& argument : c.arguments)
            shown += "[" + argument + "]";

        const auto commandLine = parse (c.arguments);
        // Every case in this table must end as a rejection, whatever other request the arguments
        // also ask for.
        EXPECT_EQ (commandLine.getRequest(), Request::rejectOption) << shown;
        EXPECT_EQ (commandLine.getRejectedOption(), c.rejected) << shown;
        EXPECT_EQ (commandLine.getProblem(), c.problem) << shown;

        const auto reply = commandLine.makeReply (makeContext());
        // Each of these refusals goes to standard error with status 2. Its text is the program
        // name, ": ", the problem, a blank line and the usage.
        EXPECT_TRUE (reply.toStandardError) << shown;
        EXPECT_EQ (reply.exitStatus, 2) << shown;
        EXPECT_EQ (reply.text, "glimmerbar: " + c.problem + "\n\n" + CommandLine::makeUsage (makeContext()))
            << shown;
    }
}

// The lister is called only when --audio-device is given, and then exactly once. Other headless
// options and --help never call it. If the lister returns no types, the problem says the machine
// has none. If the requested type is not listed, the problem names only the types that were
// returned, here JACK.
TEST (CommandLine, AudioDeviceTypesAreListedOnlyForAnAudioDevice)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::vector<std::string> types;
        int listings;
        std::string problem;
    };

    const Case cases[] = {
        { { "--headless", "--mono", "--style", "wide" }, {}, 0, "" },
        { { "--help" }, {}, 0, "" },
        { { "--headless", "--audio-device", "ALSA:default" }, { "ALSA" }, 1, "" },
        { { "--headless", "--audio-device", "ALSA:default" },
          {},
          1,
          "--audio-device: this machine has no audio device types" },
        { { "--headless", "--audio-device", "ALSA:default" },
          { "JACK" },
          1,
          "--audio-device takes one of the types JACK, not 'ALSA'" },
    };

    for (const auto& c : cases)
    {
        int listings = 0;
        // CommandLine::parse is called directly instead of the helper, so each case can count the
        // calls and supply its own types.
        const auto commandLine = CommandLine::parse (c.arguments,
                                                     [&]
                                                     {
                                                         ++listings;
                                                         return c.types;
                                                     });
        // The last argument labels a failing case, since the first arguments are the same in
        // several cases.
        EXPECT_EQ (listings, c.listings) << c.arguments.back();
        EXPECT_EQ (commandLine.getProblem(), c.problem) << c.arguments.back();
    }
}
