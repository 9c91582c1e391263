#include "app/GlimmerbarApp.h"

#include "app/AppLog.h"
#include "app/AppSession.h"
#include "app/AppWindow.h"
#include "app/BoundedFileLogger.h"
#include "app/DisplayCheck.h"
#include "app/QuitSignalWatcher.h"
#include "app/SingleInstanceLock.h"
#include "core/ProductInfo.h"

#include <iostream>

namespace glim
{

GlimmerbarApp::GlimmerbarApp (bool runHeadless, CommandLine::Overrides overridesToUse)
    : headless (runHeadless)
    , overrides (std::move (overridesToUse))
{
}

GlimmerbarApp::~GlimmerbarApp() = default;

const juce::String GlimmerbarApp::getApplicationName()
{
    return ProductInfo::title;
}

const juce::String GlimmerbarApp::getApplicationVersion()
{
    return ProductInfo::version;
}

bool GlimmerbarApp::moreThanOneInstanceAllowed()
{
    return false;
}

void GlimmerbarApp::initialise (const juce::String&)
{
    initialised = true;

    // First of all, so that a signal during start-up ends the app in order too.
    quitSignalWatcher = std::make_unique<QuitSignalWatcher> ([this] { systemRequestedQuit(); });

    if (! headless)
    {
        if (const auto problem = findDisplayProblem(); problem.isNotEmpty())
        {
            std::cerr << "no X display: " << problem << std::endl;
            setApplicationReturnValue (1);
            quit();
            return;
        }
    }

    logger.reset (new BoundedFileLogger (getAppLogFile(),
                                         "=== " + juce::String (ProductInfo::storageName) + " started ==="));
    juce::Logger::setCurrentLogger (logger.get());

    juce::SystemStats::setApplicationCrashHandler (crashHandler);

    appLog ("Version: " + juce::String (ProductInfo::version));
    appLog ("OS:      " + juce::SystemStats::getOperatingSystemName() + " ("
            + juce::SystemStats::getDeviceDescription() + ")");
    appLog ("CPU:     " + juce::SystemStats::getCpuModel() + ", "
            + juce::String (juce::SystemStats::getNumCpus()) + " cores");
    appLog ("Memory:  " + juce::String (juce::SystemStats::getMemorySizeInMegabytes()) + " MB");

    AppSession::Options options;
    options.saveSettings = ! headless;
    options.overrides = overrides;
    session = std::make_unique<AppSession> (options);

    if (! headless)
        mainWindow = std::make_unique<AppWindow> (*session);

    session->start();

    appLog ((headless ? "Running headless (no window, settings not saved)" : "Window created")
            + juce::String (", MIDI device: ") + session->getLaunchpadOutputIdentifier());
}

void GlimmerbarApp::shutdown()
{
    quitSignalWatcher.reset();

    // A second launch of the window leaves without a word, as a second click on a desktop icon
    // should. A second window-less one is a service that would look as if it were metering: it
    // says why it leaves, with a status that the systemd unit does not restart on.
    if (! initialised && headless)
    {
        const auto holder =
            SingleInstanceLock::findHolder (SingleInstanceLock::getLockFile (getApplicationName()));
        std::cerr << ProductInfo::name << " already runs"
                  << (holder > 0 ? " as process " + std::to_string (holder) : std::string())
                  << ": one instance at a time, with or without a window" << std::endl;
        setApplicationReturnValue (GLIMMERBAR_EXIT_ALREADY_RUNNING);
    }

    // Without a display the app never started either.
    if (logger == nullptr)
        return;

    appLog ("=== Shutdown ===");
    mainWindow.reset();
    session.reset();
    juce::Logger::setCurrentLogger (nullptr);
}

void GlimmerbarApp::systemRequestedQuit()
{
    if (session != nullptr)
        session->shutdown();

    quit();
}

} // namespace glim
