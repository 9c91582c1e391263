#include "app/CommandLine.h"

#include "core/MeterSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace glim
{

namespace
{
const std::string helpOption = "--help";
const std::string versionOption = "--version";
const std::string headlessOption = "--headless";
const std::string listDevicesOption = "--list-devices";
const std::string monoOption = "--mono";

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

std::string lowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(),
                    [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

/** The index of a name in a table, ignoring case. */
template <typename Names>
std::optional<int> indexOfName (const Names& names, const std::string& value)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (lowerCase (names[i]) == lowerCase (value))
            return (int) i;

    return std::nullopt;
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

/** "left, center, ..."; numbered ("0 bottom to top, 1 ...") when the command line takes indexes. */
template <typename Names>
std::string joined (const Names& names, bool numbered = false)
{
    std::string text;

    for (size_t i = 0; i < names.size(); ++i)
        text += (i > 0 ? ", " : "") + (numbered ? std::to_string (i) + " " : std::string())
                + lowerCase (names[i]);

    return text;
}

/** Applies one option that takes a value; returns why the value is bad, or empty. */
std::string applyValue (const std::string& option, const std::string& value,
                        CommandLine::Overrides& overrides)
{
    if (option == "--launchpad" || option == "--daw-port")
    {
        if (value.empty())
            return option + " needs a device name";

        (option == "--launchpad" ? overrides.launchpad : overrides.dawPort) = value;
        return {};
    }

    if (option == "--mode")
    {
        if (lowerCase (value) == "audio")
            overrides.mode = 0;
        else if (lowerCase (value) == "daw")
            overrides.mode = 1;
        else
            return "--mode takes audio or daw, not '" + value + "'";

        return {};
    }

    if (option == "--style")
    {
        overrides.style = indexOfName (MeterSettings::styleNames, value);
        return overrides.style
                   ? std::string()
                   : "--style takes one of " + joined (MeterSettings::styleNames) + ", not '" + value + "'";
    }

    if (option == "--orientation")
    {
        overrides.orientation = parseWholeNumber (value, 0, (int) MeterSettings::orientationNames.size() - 1);
        return overrides.orientation
                   ? std::string()
                   : "--orientation takes 0 to " + std::to_string (MeterSettings::orientationNames.size() - 1)
                         + ", not '" + value + "'";
    }

    if (option == "--boost")
    {
        overrides.boostDb = parseBoost (value);
        return overrides.boostDb
                   ? std::string()
                   : "--boost takes decibels from " + std::to_string ((int) MeterSettings::minBoostDb)
                         + " to " + std::to_string ((int) MeterSettings::maxBoostDb) + ", not '" + value
                         + "'";
    }

    // --audio-device TYPE:NAME; the name may itself hold colons.
    const auto colon = value.find (':');

    if (colon == std::string::npos || colon == 0 || colon + 1 == value.size())
        return "--audio-device takes TYPE:NAME (for example JACK:system), not '" + value + "'";

    overrides.audioType = value.substr (0, colon);
    overrides.audioDevice = value.substr (colon + 1);
    return {};
}

const std::vector<std::string> valueOptions{ "--launchpad",   "--daw-port", "--mode",        "--style",
                                             "--orientation", "--boost",    "--audio-device" };
} // namespace

CommandLine::CommandLine (Request requestToUse, std::string rejected, std::string problemToUse,
                          Overrides overridesToUse)
    : request (requestToUse)
    , rejectedOption (std::move (rejected))
    , problem (std::move (problemToUse))
    , overrides (std::move (overridesToUse))
{
}

CommandLine CommandLine::parse (const std::vector<std::string>& arguments)
{
    bool wantsHelp = false, wantsVersion = false, wantsList = false, wantsHeadless = false;
    std::string firstOverride;
    Overrides overrides;

    const auto reject = [] (const std::string& argument, const std::string& why)
    { return CommandLine (Request::rejectOption, argument, why, {}); };

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (! isOption (argument) || isFrameworkOption (argument))
            continue;

        const auto equals = argument.find ('=');
        const auto option = argument.substr (0, equals);

        if (std::find (valueOptions.begin(), valueOptions.end(), option) != valueOptions.end())
        {
            std::string value;

            if (equals != std::string::npos)
                value = argument.substr (equals + 1);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                return reject (argument, option + " needs a value");

            if (const auto why = applyValue (option, value, overrides); ! why.empty())
                return reject (argument, why);

            if (firstOverride.empty())
                firstOverride = option;
        }
        else if (argument == monoOption)
        {
            overrides.mono = true;

            if (firstOverride.empty())
                firstOverride = option;
        }
        else if (argument == helpOption)
            wantsHelp = true;
        else if (argument == versionOption)
            wantsVersion = true;
        else if (argument == listDevicesOption)
            wantsList = true;
        else if (argument == headlessOption)
            wantsHeadless = true;
        else
            return reject (argument, "unknown option '" + argument + "'");
    }

    if (wantsHelp)
        return CommandLine (Request::showHelp, {}, {}, {});

    if (wantsVersion)
        return CommandLine (Request::showVersion, {}, {}, {});

    if (wantsList)
        return CommandLine (Request::listDevices, {}, {}, {});

    // The window saves what it shows; a run-only choice belongs to the window-less mode.
    if (! wantsHeadless && ! firstOverride.empty())
        return reject (firstOverride, firstOverride + " applies only with " + headlessOption);

    return CommandLine (wantsHeadless ? Request::runHeadless : Request::runApp, {}, {},
                        std::move (overrides));
}

std::string CommandLine::makeUsage (const Context& context)
{
    const auto& p = context.programName;
    return "Usage: " + p + " [--headless [OPTION...]]\n"                                                //
           + "       " + p + " --list-devices | --help | --version\n"                                   //
           + "\n"                                                                                       //
           + "Turns a Novation Launchpad into a level meter. Without options it opens its window;\n"    //
           + "only one instance runs at a time.\n"                                                      //
           + "\n"                                                                                       //
           + "Options:\n"                                                                               //
           + "  --headless            run without a window (no display needed), with the devices and\n" //
           + "                        settings the window saved; Ctrl-C or SIGTERM quits\n"             //
           + "  --list-devices        print the Launchpad outputs, the DAW ports and the audio\n"       //
           + "                        devices, one a line, and exit\n"                                  //
           + "  " + helpOption + "                print this usage and exit\n"                          //
           + "  " + versionOption + "             print the version and exit\n"                         //
           + "\n"                                                                                       //
           + "With --headless, for this run only (nothing is saved):\n"                                 //
           + "  --launchpad NAME      the Launchpad output (a MIDI output or a JACK port, client:port)\n"
           + "  --daw-port NAME       the DAW's Mackie Control port (DAW Meter mode)\n" //
           + "  --mode audio|daw      Audio Meter or DAW Meter mode\n"                  //
           + "  --style NAME          " + joined (MeterSettings::styleNames) + "\n"     //
           + "  --orientation N       " + joined (MeterSettings::orientationNames, true) + "\n"
           + "  --boost DB            boost in decibels, " + std::to_string ((int) MeterSettings::minBoostDb)
           + " to " + std::to_string ((int) MeterSettings::maxBoostDb) + "\n"      //
           + "  --mono                meter the sum of both inputs\n"              //
           + "  --audio-device TYPE:NAME\n"                                        //
           + "                        the audio device, for example JACK:system\n" //
           + "\n"                                                                  //
           + "Files:\n"                                                            //
           + "  log                " + context.logFile + "\n"                      //
           + "  settings           " + context.settingsFile + "\n"                 //
           + "  DAW-mode settings  " + context.dawSettingsFile + "\n"              //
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
            return { context.programName + ": " + problem + "\n\n" + makeUsage (context), true, 2 };

        case Request::runApp:
        case Request::runHeadless:
        case Request::listDevices:
            break;
    }

    return {};
}

} // namespace glim
