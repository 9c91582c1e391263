#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AppWindow;
class InterruptWatcher;

/** The application object: log, crash handler, main window, start-up and shut-down order. */
class LumigridApp : public juce::JUCEApplication
{
public:
    LumigridApp();
    ~LumigridApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    AppWindow* getMainWindow() const noexcept { return mainWindow.get(); }

private:
    void watchForInterrupts();

    std::unique_ptr<juce::FileLogger> logger;
    std::unique_ptr<AppWindow> mainWindow;
    std::unique_ptr<InterruptWatcher> interruptWatcher;
};
