#include "app/AppWindow.h"

#include "app/AppLog.h"
#include "app/AudioDeviceKeeper.h"
#include "app/SettingsFileGuard.h"
#include "core/ProductInfo.h"
#include "devices/CombinedMidiDevices.h"
#include "devices/JuceMidiDevices.h"
#include "editor/AppEditor.h"
#include "editor/Dialogs.h"
#include "editor/SettingsPanel.h"
#include "engine/EngineClock.h"
#include "engine/LaunchpadEngine.h"
#include "engine/ProfiledMidiDevices.h"
#include "processor/AppProcessor.h"

#include <BinaryData.h>

namespace
{
const juce::Colour windowBackground (0xff0a0a0f);

// JUCE's JACK audio back end takes the app's own name for its client.
const char* const jackMidiClientName = "Glimmerbar MIDI";
} // namespace

juce::PropertiesFile::Options AppWindow::makeSettingsOptions (const juce::String& suffix)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Lumigrid";
    options.filenameSuffix = suffix;
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

AppWindow::AppWindow()
    : juce::DocumentWindow (glim::ProductInfo::title, windowBackground, juce::DocumentWindow::allButtons,
                            true)
{
    const auto mainSettingsOptions = makeSettingsOptions (mainSettingsSuffix);
    SettingsFileGuard::check (mainSettingsOptions.getDefaultFile());
    auto* mainSettings = new juce::PropertiesFile (mainSettingsOptions);

    pluginHolder = std::make_unique<juce::StandalonePluginHolder> (
        mainSettings, true, juce::String(), nullptr,
        juce::Array<juce::StandalonePluginHolder::PluginInOuts>(), false);

    // The holder has loaded the saved state. When the processor refused it or a value in it,
    // the file is kept as it was, and the state in force replaces the stored one, so that the
    // fault does not come back at the next start.
    if (auto* processor = getProcessor())
    {
        if (const auto problem = processor->takeStateProblem(); problem.isNotEmpty())
        {
            SettingsFileGuard::keepCopy (mainSettings->getFile(), problem + " (saved state)");
            pluginHolder->savePluginState();
        }
    }

    juceMidiDevices = std::make_unique<glim::JuceMidiDevices> (pluginHolder->deviceManager);
    jackMidiDevices = std::make_unique<glim::JackMidiDevices> (jackMidiClientName);
    appLog (jackMidiDevices->isRunning() ? "JACK MIDI: client \"" + jackMidiDevices->getClientName() + "\""
                                         : juce::String ("JACK MIDI: no server"));
    midiDevices =
        std::make_unique<glim::CombinedMidiDevices> (*juceMidiDevices, *jackMidiDevices, mainSettings);
    audioDeviceKeeper = std::make_unique<glim::AudioDeviceKeeper> (
        pluginHolder->deviceManager, *jackMidiDevices, pluginHolder->getNumInputChannels(),
        pluginHolder->getNumOutputChannels());
    audioDeviceKeeper->checkOpenedDevice();

    // The input feeds the meter, not the speakers: no feedback risk, so it is never muted.
    pluginHolder->getMuteInputValue().setValue (false);

    const auto mcuSettingsOptions = makeSettingsOptions (mcuSettingsSuffix);
    SettingsFileGuard::check (mcuSettingsOptions.getDefaultFile());
    mcuSettings = std::make_unique<juce::PropertiesFile> (mcuSettingsOptions);
    launchpadDevices = std::make_unique<glim::ProfiledMidiDevices> (*midiDevices);
    engine = std::make_unique<glim::LaunchpadEngine> (*launchpadDevices, getProcessor(), mcuSettings.get());
    midiDevices->addChangeListener (engine.get());
    engineClock = std::make_unique<glim::EngineClock> (
        *engine, *midiDevices, getProcessor() != nullptr ? &getProcessor()->getWakeSignal() : nullptr);

    auto content = std::make_unique<ContentComponent>();

    if (auto* processor = getProcessor())
    {
        glim::EditorServices services;
        services.devices = midiDevices.get();
        services.settings = mcuSettings.get();
        services.openAudioSettings = [this] { openAudioSettings(); };
        services.dawPicture = [this] { return engine->getDawPicture(); };
        content->editor = std::make_unique<glim::AppEditor> (*processor, std::move (services));

        if (content->editor != nullptr)
        {
            content->addAndMakeVisible (*content->editor);
            content->setSize (content->editor->getWidth(), content->editor->getHeight());
        }
    }

    if (content->editor == nullptr)
        content->setSize (440, 240);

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

    engineClock->start();
}

AppWindow::~AppWindow()
{
    // A dialog's content may use the device manager, which goes with the holder.
    glim::closeOpenDialogs();
    shutdown();
    midiDevices->removeChangeListener (engine.get());
    clearContentComponent();
}

glim::AppProcessor* AppWindow::getProcessor() const
{
    return pluginHolder != nullptr ? dynamic_cast<glim::AppProcessor*> (pluginHolder->processor.get())
                                   : nullptr;
}

juce::String AppWindow::getLaunchpadOutputIdentifier() const
{
    return midiDevices->getLaunchpadOutputIdentifier();
}

void AppWindow::shutdown()
{
    if (engine->hasShutDown())
        return;

    engineClock->stop();
    engine->shutdown();
    audioDeviceKeeper.reset();
    pluginHolder->deviceManager.closeAudioDevice();
}

void AppWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

void AppWindow::openAudioSettings()
{
    if (pluginHolder != nullptr)
        launchAudioSettingsDialog (pluginHolder->deviceManager);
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
