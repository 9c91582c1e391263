#include "app/CommandLine.h"

#include "core/MeterSettings.h"
#include "core/Outcome.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <variant>

namespace glim
{

namespace
{
using Overrides = CommandLine::Overrides;

/** What the options ask for besides this run's settings; parse() says which one wins. */
struct Requests
{
    bool help = false, version = false, listDevices = false, headless = false;
};

/** How an option takes its value. */
enum class ValueKind
{
    none,       // a switch
    deviceName, // any text but an empty one
    choice,     // one of the option's names, ignoring case: its index
    index,      // a whole number up to the option's last name's index
    decibels,   // within the boost's range, taken to the knob's steps
    audioDevice // TYPE:NAME; the name may itself hold colons
};

/** --audio-device's two settings, the type and the device's name. */
struct AudioDeviceSettings
{
};

/** What an option sets. */
using Target =
    std::variant<bool Requests::*, bool Overrides::*, std::optional<std::string> Overrides::*,
                 std::optional<int> Overrides::*, std::optional<float> Overrides::*, AudioDeviceSettings>;

/** A value read from the command line, as its option's kind gives it. */
using Value = std::variant<std::monostate, std::string, int, float, std::pair<std::string, std::string>>;

/** One option: how it is read, what it sets and what the usage says of it. */
struct Option
{
    std::string name;
    ValueKind kind;
    std::string valueName; // the usage's placeholder ("NAME"); empty for a switch
    Target target;
    std::vector<std::string> names; // a choice's or an index's names by index, lower case
    std::string help;               // the usage's text; each line break starts the help column again
};

const std::string headlessOption = "--headless";
const std::string audioDeviceExample = "JACK:system";

// JUCE's own arguments (such as its web-view child process flag) are its business, not an error.
const std::string frameworkOptionPrefix = "--juce-";

std::string lowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(),
                    [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

template <typename Names>
std::vector<std::string> lowerCaseNames (const Names& names)
{
    std::vector<std::string> lower;

    for (const auto* name : names)
        lower.push_back (lowerCase (name));

    return lower;
}

/** "left, center, ..."; numbered ("0 bottom to top, 1 ...") for an option that takes indexes. */
std::string joined (const std::vector<std::string>& names, const std::string& separator = ", ",
                    bool numbered = false)
{
    std::string text;

    for (size_t i = 0; i < names.size(); ++i)
        text += (i > 0 ? separator : "") + (numbered ? std::to_string (i) + " " : std::string()) + names[i];

    return text;
}

/** "audio or daw" for two names, "one of left, center, ..." for more. */
std::string alternatives (const std::vector<std::string>& names)
{
    return names.size() == 2 ? names[0] + " or " + names[1] : "one of " + joined (names);
}

std::string boostRange()
{
    return std::to_string ((int) MeterSettings::minBoostDb) + " to "
           + std::to_string ((int) MeterSettings::maxBoostDb);
}

/** Every option, in the order of the usage. */
const std::vector<Option>& options()
{
    static const std::vector<Option> table = []
    {
        const auto modeNames =
            std::vector<std::string> (MeterSettings::modeNames.begin(), MeterSettings::modeNames.end());
        const auto modeWords = lowerCaseNames (MeterSettings::modeWords);
        const auto styles = lowerCaseNames (MeterSettings::styleNames);
        const auto orientations = lowerCaseNames (MeterSettings::orientationNames);

        // clang-format off
        return std::vector<Option>{
            { headlessOption, ValueKind::none, {}, &Requests::headless, {},
              "run without a window (no display needed), with the devices and\n"
              "settings the window saved; Ctrl-C or SIGTERM quits" },
            { "--list-devices", ValueKind::none, {}, &Requests::listDevices, {},
              "print the Launchpad outputs, the DAW ports and the audio\n"
              "devices, one a line, and exit" },
            { "--help", ValueKind::none, {}, &Requests::help, {},
              "print this usage and exit" },
            { "--version", ValueKind::none, {}, &Requests::version, {},
              "print the version and exit" },
            { "--launchpad", ValueKind::deviceName, "NAME", &Overrides::launchpad, {},
              "the Launchpad output (a MIDI output or a JACK port, client:port)" },
            { "--daw-port", ValueKind::deviceName, "NAME", &Overrides::dawPort, {},
              "the DAW's Mackie Control port (DAW Meter mode)" },
            { "--mode", ValueKind::choice, joined (modeWords, "|"), &Overrides::mode, modeWords,
              alternatives (modeNames) + " mode" },
            { "--style", ValueKind::choice, "NAME", &Overrides::style, styles,
              joined (styles) },
            { "--orientation", ValueKind::index, "N", &Overrides::orientation, orientations,
              joined (orientations, ", ", true) },
            { "--boost", ValueKind::decibels, "DB", &Overrides::boostDb, {},
              "boost in decibels, " + boostRange() },
            { "--mono", ValueKind::none, {}, &Overrides::mono, {},
              "meter the sum of both inputs" },
            { "--audio-device", ValueKind::audioDevice, "TYPE:NAME", AudioDeviceSettings{}, {},
              "the audio device, for example " + audioDeviceExample },
        };
        // clang-format on
    }();

    return table;
}

const Option* findOption (const std::string& name)
{
    for (const auto& option : options())
        if (option.name == name)
            return &option;

    return nullptr;
}

/** A setting for a window-less run, not a request. */
bool isRunOnly (const Option& option)
{
    return ! std::holds_alternative<bool Requests::*> (option.target);
}

bool isOption (const std::string& argument)
{
    return argument.size() > 1 && argument[0] == '-';
}

bool isFrameworkOption (const std::string& argument)
{
    return argument.compare (0, frameworkOptionPrefix.size(), frameworkOptionPrefix) == 0;
}

std::optional<int> parseWholeNumber (const std::string& value, int lowest, int highest)
{
    // Compared as characters: ::isdigit on a plain char is undefined for bytes of 0x80 and up.
    if (value.empty() || value.size() > 3
        || ! std::all_of (value.begin(), value.end(), [] (char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;

    const auto number = std::atoi (value.c_str());
    return number >= lowest && number <= highest ? std::optional<int> (number) : std::nullopt;
}

std::optional<float> parseBoost (const std::string& value)
{
    if (value.empty())
        return std::nullopt;

    char* end = nullptr;
    const auto number = std::strtod (value.c_str(), &end);

    if (end != value.c_str() + value.size() || ! std::isfinite (number) || number < MeterSettings::minBoostDb
        || number > MeterSettings::maxBoostDb)
        return std::nullopt;

    // The knob's steps: a value between two is taken to the nearer one.
    const auto steps = std::round ((number - MeterSettings::minBoostDb) / MeterSettings::boostStepDb);
    return (float) (MeterSettings::minBoostDb + steps * MeterSettings::boostStepDb);
}

/** An option's value read from its text; a failure says why the text is bad. */
struct Reading
{
    Value value;
    Outcome outcome = Outcome::ok();
};

Reading readValue (const Option& option, const std::string& text,
                   const CommandLine::AudioTypeLister& listAudioTypes)
{
    const auto takes = [&] (const std::string& what) {
        return Reading{ {}, Outcome::fail (option.name + " takes " + what + ", not '" + text + "'") };
    };

    switch (option.kind)
    {
        case ValueKind::none:
            break;

        case ValueKind::deviceName:
            if (text.empty())
                return { {}, Outcome::fail (option.name + " needs a device name") };

            return { text, Outcome::ok() };

        case ValueKind::choice:
        {
            const auto found = std::find (option.names.begin(), option.names.end(), lowerCase (text));

            if (found == option.names.end())
                return takes (alternatives (option.names));

            return { (int) (found - option.names.begin()), Outcome::ok() };
        }

        case ValueKind::index:
        {
            const auto last = (int) option.names.size() - 1;

            if (const auto number = parseWholeNumber (text, 0, last))
                return { *number, Outcome::ok() };

            return takes ("0 to " + std::to_string (last));
        }

        case ValueKind::decibels:
            if (const auto decibels = parseBoost (text))
                return { *decibels, Outcome::ok() };

            return takes ("decibels from " + boostRange());

        case ValueKind::audioDevice:
        {
            const auto colon = text.find (':');

            if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
                return takes (option.valueName + " (for example " + audioDeviceExample + ")");

            // Compared by name: a type of the app's own may stand in for JUCE's of the same name.
            const auto type = lowerCase (text.substr (0, colon));
            const auto types = listAudioTypes();

            for (const auto& candidate : types)
                if (lowerCase (candidate) == type)
                    return { std::make_pair (candidate, text.substr (colon + 1)), Outcome::ok() };

            if (types.empty())
                return { {}, Outcome::fail (option.name + ": this machine has no audio device types") };

            return { {},
                     Outcome::fail (option.name + " takes one of the types " + joined (types) + ", not '"
                                    + text.substr (0, colon) + "'") };
        }
    }

    return {};
}

void apply (const Target& target, const Value& value, Requests& requests, Overrides& overrides)
{
    if (const auto* request = std::get_if<bool Requests::*> (&target))
        requests.** request = true;
    else if (const auto* flag = std::get_if<bool Overrides::*> (&target))
        overrides.** flag = true;
    else if (const auto* text = std::get_if<std::optional<std::string> Overrides::*> (&target))
        overrides.** text = std::get<std::string> (value);
    else if (const auto* index = std::get_if<std::optional<int> Overrides::*> (&target))
        overrides.** index = std::get<int> (value);
    else if (const auto* number = std::get_if<std::optional<float> Overrides::*> (&target))
        overrides.** number = std::get<float> (value);
    else
    {
        const auto& [type, device] = std::get<std::pair<std::string, std::string>> (value);
        overrides.audioType = type;
        overrides.audioDevice = device;
    }
}

/** An option found on the command line, and its value read. */
struct GivenOption
{
    const Option* option = nullptr;
    Reading reading;
};

/** Reads the option at arguments[i] and its value, written after "=" or as the next argument (i
    then moves on to it). Fails when the option is not understood or its value is bad. */
GivenOption readOption (const std::vector<std::string>& arguments, size_t& i,
                        const CommandLine::AudioTypeLister& listAudioTypes)
{
    const auto& argument = arguments[i];
    const auto equals = argument.find ('=');
    const auto* option = findOption (argument.substr (0, equals));

    // A switch given a value ("--mono=yes") is not understood either.
    if (option == nullptr || (option->kind == ValueKind::none && equals != std::string::npos))
        return { nullptr, { {}, Outcome::fail ("unknown option '" + argument + "'") } };

    if (option->kind == ValueKind::none)
        return { option, {} };

    if (equals != std::string::npos)
        return { option, readValue (*option, argument.substr (equals + 1), listAudioTypes) };

    if (i + 1 < arguments.size())
        return { option, readValue (*option, arguments[++i], listAudioTypes) };

    return { option, { {}, Outcome::fail (option->name + " needs a value") } };
}

/** What wins among the requests answered without running the app: --help, then --version, then
    --list-devices. */
std::optional<CommandLine::Request> findAnswerRequest (const Requests& requests)
{
    if (requests.help)
        return CommandLine::Request::showHelp;

    if (requests.version)
        return CommandLine::Request::showVersion;

    if (requests.listDevices)
        return CommandLine::Request::listDevices;

    return std::nullopt;
}

/** The option's lines in the usage: its name and placeholder, and the help in a column. */
std::string makeUsageLines (const Option& option)
{
    const std::string helpIndent (24, ' ');
    auto lines = "  " + option.name + (option.valueName.empty() ? "" : " " + option.valueName);
    lines += lines.size() < helpIndent.size() ? std::string (helpIndent.size() - lines.size(), ' ')
                                              : "\n" + helpIndent;

    for (const auto c : option.help)
        lines += c == '\n' ? "\n" + helpIndent : std::string (1, c);

    return lines + "\n";
}
} // namespace

CommandLine::CommandLine (Request requestToUse, std::string rejected, std::string problemToUse,
                          Overrides overridesToUse)
    : request (requestToUse)
    , rejectedOption (std::move (rejected))
    , problem (std::move (problemToUse))
    , overrides (std::move (overridesToUse))
{
}

CommandLine CommandLine::parse (const std::vector<std::string>& arguments,
                                const AudioTypeLister& listAudioTypes)
{
    Requests requests;
    Overrides overrides;
    std::string firstRunOnlyOption;

    const auto reject = [] (const std::string& argument, const std::string& why)
    { return CommandLine (Request::rejectOption, argument, why, {}); };

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (! isOption (argument) || isFrameworkOption (argument))
            continue;

        const auto given = readOption (arguments, i, listAudioTypes);

        if (given.reading.outcome.failed())
            return reject (argument, given.reading.outcome.getErrorMessage());

        apply (given.option->target, given.reading.value, requests, overrides);

        if (isRunOnly (*given.option) && firstRunOnlyOption.empty())
            firstRunOnlyOption = given.option->name;
    }

    if (const auto answer = findAnswerRequest (requests))
        return CommandLine (*answer, {}, {}, {});

    // The window saves what it shows; a run-only choice belongs to the window-less mode.
    if (! requests.headless && ! firstRunOnlyOption.empty())
        return reject (firstRunOnlyOption, firstRunOnlyOption + " applies only with " + headlessOption);

    return CommandLine (requests.headless ? Request::runHeadless : Request::runApp, {}, {},
                        std::move (overrides));
}

std::string CommandLine::makeUsage (const Context& context)
{
    std::string requestLines, runOnlyLines;

    for (const auto& option : options())
        (isRunOnly (option) ? runOnlyLines : requestLines) += makeUsageLines (option);

    const auto& p = context.programName;
    return "Usage: " + p + " [" + headlessOption + " [OPTION...]]\n"                                 //
           + "       " + p + " --list-devices | --help | --version\n"                                //
           + "\n"                                                                                    //
           + "Turns a Novation Launchpad into a level meter. Without options it opens its window;\n" //
           + "only one instance runs at a time.\n"                                                   //
           + "\n"                                                                                    //
           + "Options:\n"                                                                            //
           + requestLines                                                                            //
           + "\n"                                                                                    //
           + "With " + headlessOption + ", for this run only (nothing is saved):\n"                  //
           + runOnlyLines                                                                            //
           + "\n"                                                                                    //
           + "Files:\n"                                                                              //
           + "  log                " + context.logFile + "\n"                                        //
           + "  settings           " + context.settingsFile + "\n"                                   //
           + "  DAW-mode settings  " + context.dawSettingsFile + "\n"                                //
           + "  README             " + context.readme + "\n";
}

CommandLine::Reply CommandLine::makeWriteFailure (const std::string& programName, const std::string& reason,
                                                  const Reply& unwritten)
{
    return { programName + ": write error: " + reason + "\n", true,
             unwritten.exitStatus != 0 ? unwritten.exitStatus : 1 };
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
            return { context.programName + ": " + problem + "\n\n" + makeUsage (context), true, 2 };

        case Request::runApp:
        case Request::runHeadless:
        case Request::listDevices:
            break;
    }

    return {};
}

} // namespace glim
