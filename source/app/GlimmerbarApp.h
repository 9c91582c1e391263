#pragma once

#include "app/CommandLine.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace glim
{
class AppSession;
class AppWindow;
class BoundedFileLogger;
class QuitSignalWatcher;
class ShutdownDeadline;

/**
    The application object: the log, the crash handler, the session and, unless it runs
    headless, the main window over it; the start-up and shut-down order. Message thread.
*/
class GlimmerbarApp : public juce::JUCEApplication
{
public:
    /** headless: no window and no display needed; overrides: settings for this run only. */
    GlimmerbarApp (bool headless, CommandLine::Overrides overrides);
    ~GlimmerbarApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    /** Starts the shut-down's bound, once; the shut-down of a run that never started needs none. */
    void startShutdownDeadline();

    const bool headless;
    bool initialised = false; // false in shutdown(): the framework found another instance running
    const CommandLine::Overrides overrides;
    std::unique_ptr<QuitSignalWatcher> quitSignalWatcher;
    std::unique_ptr<BoundedFileLogger> logger;
    std::unique_ptr<AppSession> session;
    std::unique_ptr<AppWindow> mainWindow;
    std::unique_ptr<ShutdownDeadline> shutdownDeadline; // writes to the logger

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlimmerbarApp)
};

} // namespace glim
