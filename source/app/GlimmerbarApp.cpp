#include "app/GlimmerbarApp.h"

#include "app/AppSession.h"
#include "app/AppWindow.h"
#include "app/BoundedFileLogger.h"
#include "app/CrashReport.h"
#include "app/DisplayCheck.h"
#include "app/QuitSignalWatcher.h"
#include "app/ShutdownDeadline.h"
#include "app/SingleInstanceLock.h"
#include "core/LogLine.h"
#include "core/ProductInfo.h"

#include <cstdlib>
#include <iostream>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

namespace glim
{

namespace
{
/** How long the shut-down may take before the process is ended: a few times what a device's close
    takes at worst; valgrind runs it some twenty times slower. */
int getShutdownBoundSeconds()
{
    return RUNNING_ON_VALGRIND ? 100 : 5;
}
} // namespace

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
        if (const auto display = checkDisplay(); display.failed())
        {
            std::cerr << "no X display: " << display.getErrorMessage() << std::endl;
            setApplicationReturnValue (1);
            quit();
            return;
        }
    }

    logger.reset (new BoundedFileLogger (getAppLogFile(),
                                         "=== " + juce::String (ProductInfo::storageName) + " started ==="));
    juce::Logger::setCurrentLogger (logger.get());

    installCrashHandler();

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

    startShutdownDeadline();
    appLog ("=== Shutdown ===");
    mainWindow.reset();

    // For the test of the bound: a session whose devices never close.
    if (std::getenv ("GLIMMERBAR_TEST_STUCK_SHUTDOWN") != nullptr)
        for (;;)
            juce::Thread::sleep (1000);

    session.reset();
    shutdownDeadline.reset();
    juce::Logger::setCurrentLogger (nullptr);
}

void GlimmerbarApp::systemRequestedQuit()
{
    startShutdownDeadline();

    if (session != nullptr)
        session->shutdown();

    quit();
}

void GlimmerbarApp::startShutdownDeadline()
{
    if (shutdownDeadline != nullptr || logger == nullptr)
        return;

    const auto seconds = getShutdownBoundSeconds();
    shutdownDeadline = std::make_unique<ShutdownDeadline> (
        seconds * 1000,
        [this, seconds]
        {
            // Straight to the file: the stuck thread may hold the logger's lock.
            const auto line = makeLogStamp (juce::Time::getCurrentTime())
                              + "WARNING: shut-down still running after " + juce::String (seconds)
                              + " s; ending the process";
            logger->writeAtOnce (line.toRawUTF8(), line.getNumBytesAsUTF8());
            std::_Exit (1);
        });
}

} // namespace glim
