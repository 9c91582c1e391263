#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace glim
{
class AppSession;

/**
    The main window: a view over a running session. Shows the editor over the session's
    processor, devices and DAW picture, and opens the Audio Settings dialog on its device
    manager; closing it asks the application to quit. Message thread.
*/
class AppWindow : public juce::DocumentWindow
{
public:
    explicit AppWindow (AppSession& session);
    ~AppWindow() override;

    void closeButtonPressed() override;

    /** The window's content: hosts the editor over its whole area. */
    class ContentComponent : public juce::Component
    {
    public:
        ContentComponent() = default;
        ~ContentComponent() override;

        void resized() override;

        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

private:
    AppSession& session;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppWindow)
};

} // namespace glim
