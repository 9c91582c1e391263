#pragma once

#include "app/CommandLine.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace glim
{
class AppSession;
class AppWindow;
class QuitSignalWatcher;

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
    const bool headless;
    bool initialised = false; // false in shutdown(): the framework found another instance running
    const CommandLine::Overrides overrides;
    std::unique_ptr<QuitSignalWatcher> quitSignalWatcher;
    std::unique_ptr<juce::FileLogger> logger;
    std::unique_ptr<AppSession> session;
    std::unique_ptr<AppWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlimmerbarApp)
};

} // namespace glim
