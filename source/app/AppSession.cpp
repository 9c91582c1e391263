#include "app/AppSession.h"

#include "app/AudioDeviceKeeper.h"
#include "app/AudioSetupXml.h"
#include "app/SettingsFileGuard.h"
#include "core/LogLine.h"
#include "core/ProductInfo.h"
#include "devices/CombinedMidiDevices.h"
#include "devices/JackAudioDeviceType.h"
#include "devices/JackClient.h"
#include "devices/JackMidiDevices.h"
#include "devices/JuceMidiDevices.h"
#include "engine/EngineClock.h"
#include "engine/LaunchpadEngine.h"
#include "engine/ProfiledMidiDevices.h"
#include "processor/AppProcessor.h"

namespace glim
{

namespace
{
// The JACK client of the session being made, for the device types the holder's device manager
// needs before it initialises (see createPluginFilter). One session at a time, as one holder.
JackClient* jackClientOfNewSession = nullptr;
} // namespace

juce::PropertiesFile::Options AppSession::makeSettingsOptions (const juce::String& suffix, bool save)
{
    juce::PropertiesFile::Options options;
    options.applicationName = ProductInfo::storageName;
    options.filenameSuffix = suffix;
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = ! save;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

void AppSession::addAudioDeviceTypes (juce::AudioDeviceManager& deviceManager)
{
    if (jackClientOfNewSession != nullptr)
        JackAudioDeviceType::addAppTypes (deviceManager, *jackClientOfNewSession);
}

AppSession::AppSession (const Options& options)
{
    const auto mainSettingsOptions = makeSettingsOptions (mainSettingsSuffix, options.saveSettings);
    SettingsFileGuard::check (mainSettingsOptions.getDefaultFile());
    auto* mainSettings = new juce::PropertiesFile (mainSettingsOptions);

    // One JACK client for the audio device and the MIDI ports, under the app's own name.
    jackClient = std::make_unique<JackClient> (ProductInfo::name);
    appLog (jackClient->isRunning() ? "JACK: client \"" + jackClient->getName() + "\""
                                    : juce::String ("JACK: no server"));

    if (! jackClient->isRunning())
        if (const auto hint = JackClient::describeUnreachedPipeWire (ProductInfo::name); hint.isNotEmpty())
            appLog (hint);
    jackClientOfNewSession = jackClient.get();
    pluginHolder = std::make_unique<juce::StandalonePluginHolder> (
        mainSettings, true, juce::String(), nullptr,
        juce::Array<juce::StandalonePluginHolder::PluginInOuts>(), false);
    jackClientOfNewSession = nullptr;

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

    applyParameterOverrides (options.overrides);

    juceMidiDevices = std::make_unique<JuceMidiDevices> (pluginHolder->deviceManager);
    jackMidiDevices = std::make_unique<JackMidiDevices> (*jackClient);
    midiDevices = std::make_unique<CombinedMidiDevices> (
        options.systemMidiDevices != nullptr ? *options.systemMidiDevices : *juceMidiDevices,
        *jackMidiDevices, mainSettings);
    audioDeviceKeeper = std::make_unique<AudioDeviceKeeper> (pluginHolder->deviceManager, *jackClient,
                                                             pluginHolder->getNumInputChannels(),
                                                             pluginHolder->getNumOutputChannels());

    if (options.overrides.audioType.has_value())
        applyAudioDeviceOverride (options.overrides);
    else
        audioDeviceKeeper->checkOpenedDevice();

    // The input feeds the meter, not the speakers: no feedback risk, so it is never muted.
    pluginHolder->getMuteInputValue().setValue (false);

    const auto dawSettingsOptions = makeSettingsOptions (dawSettingsSuffix, options.saveSettings);
    SettingsFileGuard::check (dawSettingsOptions.getDefaultFile());
    dawSettings = std::make_unique<juce::PropertiesFile> (dawSettingsOptions);
    applyDeviceOverrides (options.overrides);

    launchpadDevices = std::make_unique<ProfiledMidiDevices> (*midiDevices);
    engine = std::make_unique<LaunchpadEngine> (*launchpadDevices, getProcessor(), dawSettings.get());
    midiDevices->addChangeListener (engine.get());
    engineClock = std::make_unique<EngineClock> (
        *engine, *midiDevices, getProcessor() != nullptr ? &getProcessor()->getWakeSignal() : nullptr);
}

AppSession::~AppSession()
{
    shutdown();
    midiDevices->removeChangeListener (engine.get());
}

void AppSession::applyParameterOverrides (const CommandLine::Overrides& overrides)
{
    auto* processor = getProcessor();

    if (processor == nullptr)
        return;

    const auto set = [processor] (const char* id, float value)
    {
        if (auto* parameter = processor->parameters.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };

    if (overrides.mode)
        set (ParamIds::mode, (float) *overrides.mode);

    if (overrides.style)
        set (ParamIds::meterStyle, (float) *overrides.style);

    if (overrides.orientation)
        set (ParamIds::orientation, (float) *overrides.orientation);

    if (overrides.boostDb)
        set (ParamIds::boostDb, *overrides.boostDb);

    if (overrides.mono)
        set (ParamIds::monoSum, 1.0f);
}

void AppSession::applyAudioDeviceOverride (const CommandLine::Overrides& overrides)
{
    auto& deviceManager = pluginHolder->deviceManager;
    const juce::String typeName (*overrides.audioType), deviceName (*overrides.audioDevice);
    juce::AudioIODeviceType* type = nullptr;

    for (auto* candidate : deviceManager.getAvailableDeviceTypes())
        if (candidate->getTypeName().equalsIgnoreCase (typeName))
            type = candidate;

    auto setup = std::make_unique<juce::XmlElement> (AudioSetupXml::tag);
    setup->setAttribute (AudioSetupXml::deviceType, type != nullptr ? type->getTypeName() : typeName);

    // A device may offer only inputs or only outputs (a JACK client with capture ports only):
    // the name goes where the type lists it, and to both sides when it lists it nowhere yet.
    bool isInput = true, isOutput = true;

    if (type != nullptr)
    {
        type->scanForDevices();
        isInput = type->getDeviceNames (true).contains (deviceName);
        isOutput = type->getDeviceNames (false).contains (deviceName);

        if (! isInput && ! isOutput)
            isInput = isOutput = true;
    }

    setup->setAttribute (AudioSetupXml::inputDeviceName, isInput ? deviceName : juce::String());
    setup->setAttribute (AudioSetupXml::outputDeviceName, isOutput ? deviceName : juce::String());

    deviceManager.closeAudioDevice();
    deviceManager.initialise (pluginHolder->getNumInputChannels(), pluginHolder->getNumOutputChannels(),
                              setup.get(), true);
    audioDeviceKeeper->checkOpenedDevice ("command line's");
}

void AppSession::applyDeviceOverrides (const CommandLine::Overrides& overrides)
{
    if (overrides.launchpad)
    {
        const juce::String name (*overrides.launchpad);
        const auto awaited = midiDevices->chooseLaunchpadOutputByName (name);

        if (awaited != CombinedMidiDevices::AwaitedLaunchpad::none)
            appLog ("WARNING: Launchpad output \"" + name
                    + "\" is not there; it is taken over when it appears ("
                    + (awaited == CombinedMidiDevices::AwaitedLaunchpad::systemOutputOrJackPort
                           ? "a MIDI output of that name or identifier, or the JACK port of that name)"
                           : "a MIDI output of that name or identifier)"));
    }

    if (overrides.dawPort)
    {
        const juce::String name (*overrides.dawPort);

        if (! MidiDevices::listsNameOrIdentifier (midiDevices->getInputDevices(), name))
            appLog ("WARNING: DAW port \"" + name + "\" is not there; it is opened when it appears");

        dawSettings->setValue (LaunchpadEngine::dawPortNameKey, name);
    }
}

void AppSession::start()
{
    engine->takeOverChosenOutput();
    engineClock->start();
}

AppProcessor* AppSession::getProcessor() const
{
    return pluginHolder != nullptr ? dynamic_cast<AppProcessor*> (pluginHolder->processor.get()) : nullptr;
}

juce::String AppSession::getLaunchpadOutputIdentifier() const
{
    return midiDevices->getLaunchpadOutputIdentifier();
}

void AppSession::shutdown()
{
    if (engine->hasShutDown())
        return;

    engineClock->stop();
    engine->shutdown();
    audioDeviceKeeper.reset();
    pluginHolder->deviceManager.closeAudioDevice();
}

} // namespace glim
