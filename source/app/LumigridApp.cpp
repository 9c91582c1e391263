#include "app/LumigridApp.h"

#include "app/AppLog.h"
#include "app/BoundedFileLogger.h"
#include "app/AppWindow.h"
#include "app/CommandLine.h"
#include "core/ProductInfo.h"
#include "core/WakeSignal.h"

#include <atomic>
#include <cstdio>
#include <iostream>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <csignal>
#endif

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#endif

namespace
{
std::atomic<bool> interruptRequested{ false };
std::atomic<int> quitSignalsReceived{ 0 };

// The watcher's wake signal while it exists: firing it is safe in a signal handler (a lock-free
// exchange and a semaphore post).
std::atomic<glim::WakeSignal*> interruptWake{ nullptr };

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
const int quitSignals[] = { SIGINT, SIGTERM, SIGHUP };

extern "C" void onQuitSignal (int signalNumber)
{
    // The first signal asks for the orderly shut-down; a second one, while that runs or hangs,
    // ends the process at once the way the signal does by default.
    if (quitSignalsReceived.fetch_add (1) > 0)
    {
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
        return;
    }

    interruptRequested.store (true);

    if (auto* wake = interruptWake.load())
        wake->fire();
}
#endif

/** Why no window can be shown ("" when an X display opens), found the way JUCE looks for one. */
juce::String findDisplayProblem()
{
#if JUCE_LINUX || JUCE_BSD
    const auto* variable = std::getenv ("DISPLAY");
    const juce::String name = variable != nullptr && *variable != 0 ? variable : ":0.0";
    const auto where = "cannot open display \"" + name + "\""
                       + (variable == nullptr || *variable == 0 ? " (DISPLAY is not set)" : "");

    auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (library == nullptr)
        return where + ": libX11 is not available";

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay"));
    void* display = nullptr;

    // As JUCE does: opening the display may fail once where a second try succeeds.
    for (int attempt = 0; attempt < 3 && display == nullptr && openDisplay != nullptr; ++attempt)
    {
        if (attempt > 0)
            juce::Thread::sleep (100);

        display = openDisplay (name.toRawUTF8());
    }

    if (display != nullptr && closeDisplay != nullptr)
        closeDisplay (display);

    dlclose (library);
    return display != nullptr ? juce::String() : where;
#else
    return {};
#endif
}
} // namespace

/** Turns Ctrl-C, SIGTERM and SIGHUP into the same quit request as the close button, on the
    message thread. Woken by the signal handler rather than polling, so it costs nothing while
    the app runs. Message thread. */
class InterruptWatcher : private glim::WakeSignal::Listener
{
public:
    InterruptWatcher()
    {
        wake.addListener (this);
        wake.arm();
        interruptWake.store (&wake);

        // A signal that came before the watcher was in place.
        if (interruptRequested.load())
            wake.fire();
    }

    ~InterruptWatcher() override
    {
        interruptWake.store (nullptr);
        wake.removeListener (this);
    }

private:
    void wakeSignalled() override
    {
        if (interruptRequested.exchange (false))
            if (auto* app = juce::JUCEApplication::getInstance())
                app->systemRequestedQuit();

        wake.arm();
    }

    glim::WakeSignal wake;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InterruptWatcher)
};

LumigridApp::LumigridApp() = default;
LumigridApp::~LumigridApp() = default;

const juce::String LumigridApp::getApplicationName()
{
    return glim::ProductInfo::title;
}
const juce::String LumigridApp::getApplicationVersion()
{
    return glim::ProductInfo::version;
}
bool LumigridApp::moreThanOneInstanceAllowed()
{
    return false;
}

void LumigridApp::initialise (const juce::String&)
{
    // First of all, so that a signal during start-up ends the app in order too.
    watchForInterrupts();

    if (const auto problem = findDisplayProblem(); problem.isNotEmpty())
    {
        std::cerr << "no X display: " << problem << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

    logger.reset (new BoundedFileLogger (getAppLogFile(), "=== Lumigrid started ==="));
    juce::Logger::setCurrentLogger (logger.get());

    juce::SystemStats::setApplicationCrashHandler (crashHandler);

    appLog ("Version: " + juce::String (glim::ProductInfo::version));
    appLog ("OS:      " + juce::SystemStats::getOperatingSystemName() + " ("
            + juce::SystemStats::getDeviceDescription() + ")");
    appLog ("CPU:     " + juce::SystemStats::getCpuModel() + ", "
            + juce::String (juce::SystemStats::getNumCpus()) + " cores");
    appLog ("Memory:  " + juce::String (juce::SystemStats::getMemorySizeInMegabytes()) + " MB");

    mainWindow.reset (new AppWindow());

    appLog ("Window created, MIDI device: " + mainWindow->getLaunchpadOutputIdentifier());
}

void LumigridApp::watchForInterrupts()
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    // JUCE's own SIGINT handler quits without the window's orderly shut-down, and SIGTERM and
    // SIGHUP (the terminal closing) end the process at once; route all three through
    // systemRequestedQuit instead, like the close button.
    struct sigaction action
    {
    };
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);

    for (const auto signalNumber : quitSignals)
        sigaction (signalNumber, &action, nullptr);
#endif
    interruptWatcher = std::make_unique<InterruptWatcher>();
}

void LumigridApp::shutdown()
{
    interruptWatcher.reset();

    // A second instance, or one without a display, never started: it leaves without a word.
    if (logger == nullptr)
        return;

    appLog ("=== Shutdown ===");
    mainWindow.reset();
    juce::Logger::setCurrentLogger (nullptr);
}

void LumigridApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->shutdown();

    quit();
}

namespace
{
/** Stands in for the application when the command line asks only for text (--help, --version, a
    rejected option): prints it and quits with its status. It allows other instances, so the
    framework never takes the single-instance lock for it, and it opens no window. Message thread. */
class CommandLineReplyApp : public juce::JUCEApplication
{
public:
    explicit CommandLineReplyApp (glim::CommandLine::Reply replyToPrint)
        : reply (std::move (replyToPrint))
    {
    }

    const juce::String getApplicationName() override { return glim::ProductInfo::title; }
    const juce::String getApplicationVersion() override { return glim::ProductInfo::version; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        auto* stream = reply.toStandardError ? stderr : stdout;
        std::fputs (reply.text.c_str(), stream);
        std::fflush (stream);
        setApplicationReturnValue (reply.exitStatus);
        quit();
    }

    void shutdown() override {}

private:
    glim::CommandLine::Reply reply;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommandLineReplyApp)
};

/** A path with the home folder shown as "~". */
std::string withTildeForHome (const juce::File& file)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    if (file.isAChildOf (home))
        return ("~/" + file.getRelativePathFrom (home)).toStdString();

    return file.getFullPathName().toStdString();
}

/** The running program's file. JUCE's currentExecutableFile resolves the name the program was
    started with against the working folder, which is wrong when it was found through PATH. */
juce::File findRunningExecutable()
{
#if JUCE_LINUX || JUCE_BSD
    const juce::File self ("/proc/self/exe");

    if (self.isSymbolicLink())
        return self.getLinkedTarget();
#endif
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

glim::CommandLine::Context makeCommandLineContext()
{
    const auto executable = findRunningExecutable();

    glim::CommandLine::Context context;
    context.programName = executable.getFileName().toStdString();
    context.productName = glim::ProductInfo::name;
    context.version = glim::ProductInfo::version;
    context.logFile = withTildeForHome (getAppLogFile());
    context.settingsFile =
        withTildeForHome (AppWindow::makeSettingsOptions (AppWindow::mainSettingsSuffix).getDefaultFile());
    context.dawSettingsFile =
        withTildeForHome (AppWindow::makeSettingsOptions (AppWindow::mcuSettingsSuffix).getDefaultFile());
    // Installed as PREFIX/bin/glimmerbar; the README's place relative to it comes from the build.
    context.readme = executable.getParentDirectory()
                         .getChildFile (GLIMMERBAR_README_FROM_COMMAND)
                         .getFullPathName()
                         .toStdString();
    return context;
}
} // namespace

// With a custom standalone application, JUCE's plug-in wrapper asks for the application here
// instead of through START_JUCE_APPLICATION; main() has stored the arguments by then, and the
// single-instance lock comes later, in the application object's start-up.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    std::vector<std::string> arguments;

    for (const auto& argument : juce::JUCEApplicationBase::getCommandLineParameterArray())
        arguments.push_back (argument.toStdString());

    const auto commandLine = glim::CommandLine::parse (arguments);

    if (commandLine.getRequest() == glim::CommandLine::Request::runApp)
        return new LumigridApp();

    return new CommandLineReplyApp (commandLine.makeReply (makeCommandLineContext()));
}
