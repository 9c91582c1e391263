#include "app/AppWindow.h"

#include "app/AppSession.h"
#include "core/ProductInfo.h"
#include "devices/CombinedMidiDevices.h"
#include "editor/AppEditor.h"
#include "editor/Dialogs.h"
#include "editor/SettingsPanel.h"
#include "engine/LaunchpadEngine.h"
#include "processor/AppProcessor.h"

#include <BinaryData.h>

namespace glim
{

namespace
{
const juce::Colour windowBackground (0xff0a0a0f);
} // namespace

AppWindow::AppWindow (AppSession& sessionToShow)
    : juce::DocumentWindow (ProductInfo::title, windowBackground, juce::DocumentWindow::allButtons, true)
    , session (sessionToShow)
{
    auto content = std::make_unique<ContentComponent>();

    if (auto* processor = session.getProcessor())
    {
        EditorServices services;
        services.devices = &session.getMidiDevices();
        services.settings = session.getDawSettings();
        services.openAudioSettings = [this] { launchAudioSettingsDialog (session.getDeviceManager()); };
        services.dawPicture = [this] { return session.getEngine().getDawPicture(); };
        content->editor = std::make_unique<AppEditor> (*processor, std::move (services));
        content->addAndMakeVisible (*content->editor);
        content->setSize (content->editor->getWidth(), content->editor->getHeight());
    }
    else
    {
        content->setSize (440, 240);
    }

    // Switch to the native title bar before sizing the window around the content: switching
    // afterwards keeps the outer size of JUCE's own title bar and stretches the content.
    setUsingNativeTitleBar (true);
    setContentOwned (content.release(), true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);

    // The icon that the window manager shows for the window (task bar, window switcher).
    if (auto* peer = getPeer())
        peer->setIcon (
            juce::ImageCache::getFromMemory (BinaryData::glimmerbar_png, BinaryData::glimmerbar_pngSize));
}

AppWindow::~AppWindow()
{
    // A dialog's content may use the device manager, which goes with the session.
    closeOpenDialogs();
    clearContentComponent();
}

void AppWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

AppWindow::ContentComponent::~ContentComponent()
{
    editor.reset();
}

void AppWindow::ContentComponent::resized()
{
    if (editor != nullptr)
        editor->setBounds (0, 0, getWidth(), getHeight());
}

} // namespace glim
