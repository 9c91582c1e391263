#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glim
{

/**
    What the command line asks for, and the text that answers it. Read before the application
    object exists, so that --help, --version and --list-devices need no display and never meet the
    single-instance lock, and so that a bad value starts nothing. Pure value; called once, on the
    main thread, at start-up.
*/
class CommandLine
{
public:
    enum class Request
    {
        runApp,
        runHeadless,
        listDevices,
        showVersion,
        showHelp,
        rejectOption
    };

    /** Settings that a window-less run takes from the command line instead of the settings files,
        for this run only. Unset ones keep what the files say. */
    struct Overrides
    {
        std::optional<std::string> launchpad; // a MIDI output's name or a JACK port's full name
        std::optional<std::string> dawPort;   // the DAW port's name
        std::optional<int> mode;              // the mode parameter's index
        std::optional<int> style;             // the meter style's index
        std::optional<int> orientation;       // the orientation's index
        std::optional<float> boostDb;
        bool mono = false;
        std::optional<std::string> audioType; // with audioDevice: --audio-device TYPE:NAME
        std::optional<std::string> audioDevice;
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

    /** The names of this machine's audio device types ("ALSA", "JACK"). */
    using AudioTypeLister = std::function<std::vector<std::string>()>;

    /** Reads the arguments that follow the program's name. An option that is not understood or a
        bad value wins, then --help, then --version, then --list-devices; arguments that are not
        options are left to the app. Options that take a value take it as the next argument or
        after "=". --audio-device's type must be one of listAudioTypes' (by name, ignoring case),
        which is asked only when that option is given. */
    static CommandLine parse (const std::vector<std::string>& arguments,
                              const AudioTypeLister& listAudioTypes);

    Request getRequest() const noexcept { return request; }

    /** The first option not understood or given a bad value, or empty. */
    const std::string& getRejectedOption() const noexcept { return rejectedOption; }

    /** Why it was rejected ("unknown option '--x'", ...), or empty. */
    const std::string& getProblem() const noexcept { return problem; }

    const Overrides& getOverrides() const noexcept { return overrides; }

    /** The answer to a request other than running the app. */
    Reply makeReply (const Context& context) const;

    /** The usage: the options and where the files are. */
    static std::string makeUsage (const Context& context);

    /** What to say instead when a reply could not be written (a full disk, a closed pipe): the
        reason on standard error as coreutils give it, and a failure status unless the reply had
        one of its own. */
    static Reply makeWriteFailure (const std::string& programName, const std::string& reason,
                                   const Reply& unwritten);

private:
    CommandLine (Request, std::string rejectedOption, std::string problem, Overrides);

    Request request;
    std::string rejectedOption;
    std::string problem;
    Overrides overrides;
};

} // namespace glim
