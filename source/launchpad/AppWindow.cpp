#include "launchpad/AppWindow.h"

#include "app/AppLog.h"
#include "app/SettingsPanel.h"
#include "launchpad/JuceMidiDevices.h"
#include "launchpad/LaunchpadEngine.h"
#include "processor/AppProcessor.h"

namespace
{
const char* const windowTitle = "Glimmerbar: Launchpad & Launchpad S";
const juce::Colour windowBackground (0xff0a0a0f);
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
    : juce::DocumentWindow (windowTitle, windowBackground, juce::DocumentWindow::allButtons, true)
{
    auto* mainSettings = new juce::PropertiesFile (makeSettingsOptions (".settings"));

    pluginHolder = std::make_unique<juce::StandalonePluginHolder> (
        mainSettings, true, juce::String(), nullptr,
        juce::Array<juce::StandalonePluginHolder::PluginInOuts>(), false);

    midiDevices = std::make_unique<glim::JuceMidiDevices> (pluginHolder->deviceManager);

    if (auto* processor = getProcessor())
    {
        processor->deviceManager = &pluginHolder->deviceManager;
        processor->midiDevices = midiDevices.get();
        processor->onOpenAudioSettings = [this] { openAudioSettings(); };
    }

    // The input feeds the meter, not the speakers: no feedback risk, so it is never muted.
    pluginHolder->getMuteInputValue().setValue (false);

    midiDevices->addChangeListener (this);

    mcuSettings = std::make_unique<juce::PropertiesFile> (makeSettingsOptions (".mcu"));

    if (auto* processor = getProcessor())
        processor->appSettings = mcuSettings.get();

    engine = std::make_unique<glim::LaunchpadEngine> (*midiDevices, getProcessor(), mcuSettings.get(),
                                                      glim::McuMeterDecoder::Clock(), this);

    auto content = std::make_unique<ContentComponent>();

    if (auto* processor = pluginHolder->processor.get())
    {
        content->editor.reset (processor->createEditor());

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

    startTimer (8);
}

AppWindow::~AppWindow()
{
    shutdown();
    midiDevices->removeChangeListener (this);
    clearContentComponent();
}

glim::AppProcessor* AppWindow::getProcessor() const
{
    return pluginHolder != nullptr ? dynamic_cast<glim::AppProcessor*> (pluginHolder->processor.get())
                                   : nullptr;
}

juce::String AppWindow::getLaunchpadOutputIdentifier() const
{
    return pluginHolder->deviceManager.getDefaultMidiOutputIdentifier();
}

void AppWindow::shutdown()
{
    if (engine->hasShutDown())
        return;

    stopTimer();
    engine->shutdown();
    pluginHolder->deviceManager.closeAudioDevice();
}

void AppWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

void AppWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The device manager may notify while the window is still being built.
    if (engine != nullptr)
        engine->changeListenerCallback (source);
}

void AppWindow::timerCallback()
{
    engine->timerCallback();
}

void AppWindow::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    engine->handleIncomingMidiMessage (source, message);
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
