#include "app/LumigridApp.h"

#include "app/AppLog.h"
#include "core/ProductInfo.h"
#include "app/AppWindow.h"

#include <atomic>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <csignal>
#endif

namespace
{
std::atomic<bool> interruptRequested{ false };

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
extern "C" void onInterruptSignal (int)
{
    interruptRequested.store (true);
}
#endif

/** Turns Ctrl-C and SIGTERM into the same quit request as the close button, on the message thread. */
class InterruptWatcher : public juce::Timer
{
public:
    InterruptWatcher() { startTimer (50); }

    void timerCallback() override
    {
        if (interruptRequested.exchange (false))
            if (auto* app = juce::JUCEApplication::getInstance())
                app->systemRequestedQuit();
    }
};
} // namespace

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
    logger.reset (new juce::FileLogger (getAppLogFile(), "=== Lumigrid started ==="));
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

    watchForInterrupts();
}

void LumigridApp::watchForInterrupts()
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    // JUCE's own SIGINT handler quits without the window's orderly shut-down; route the signal
    // through systemRequestedQuit instead, like the close button.
    struct sigaction action
    {
    };
    action.sa_handler = onInterruptSignal;
    sigemptyset (&action.sa_mask);
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
#endif
    interruptWatcher = std::make_unique<InterruptWatcher>();
}

void LumigridApp::shutdown()
{
    interruptWatcher.reset();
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

// With a custom standalone application, JUCE's plug-in wrapper asks for the application here
// instead of through START_JUCE_APPLICATION.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new LumigridApp();
}
