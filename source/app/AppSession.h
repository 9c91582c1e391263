#pragma once

#include "app/CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

// The holder is header-only and expects the modules above to be included first.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace glim
{
class AppProcessor;
class AudioDeviceKeeper;
class CombinedMidiDevices;
class EngineClock;
class JackClient;
class JackMidiDevices;
class JuceMidiDevices;
class MidiDevices;
class LaunchpadEngine;
class ProfiledMidiDevices;

/**
    A running Glimmerbar, with or without a window: where everything is created and wired. Owns
    the standalone holder (and through it the processor and the audio device manager), the MIDI
    devices, the keeper of the saved audio device, the DAW-mode settings file, the Launchpad
    engine and its clock: the devices' change notification and the virtual port's messages go
    straight to the engine, and the clock ticks it every 8 ms (less often while nothing moves).
    The window is a view over a session; the window-less mode runs a session alone. Message thread.
*/
class AppSession
{
public:
    struct Options
    {
        /** Whether the settings files are written (the window's run). A window-less run never
            writes them: what it was told on the command line is for that run only. */
        bool saveSettings = true;

        /** Settings for this run in place of the files' (window-less runs only). */
        CommandLine::Overrides overrides;

        /** The system's MIDI devices in place of JUCE's (tests: simulated devices). */
        MidiDevices* systemMidiDevices = nullptr;
    };

    explicit AppSession (const Options& options);
    ~AppSession();

    /** Starts the engine's clock: the Launchpad is taken over and the meter runs. */
    void start();

    /** Stops the engine and darkens the Launchpad; runs once, later calls return at once. */
    void shutdown();

    /** Identifier of the Launchpad output: JUCE's default MIDI output or a JACK port (empty when none). */
    juce::String getLaunchpadOutputIdentifier() const;

    AppProcessor* getProcessor() const;
    juce::AudioDeviceManager& getDeviceManager() noexcept { return pluginHolder->deviceManager; }
    CombinedMidiDevices& getMidiDevices() noexcept { return *midiDevices; }
    LaunchpadEngine& getEngine() noexcept { return *engine; }
    juce::PropertiesFile* getDawSettings() const noexcept { return dawSettings.get(); }

    /** Options of the two settings files; only the suffix differs. */
    static juce::PropertiesFile::Options makeSettingsOptions (const juce::String& suffix, bool save = true);

    /** Gives a device manager that has no device types yet the app's own (JUCE's system type and
        the JACK type on the session's client), while a session is being made. The standalone
        holder initialises its device manager in its constructor, right after it has made the
        processor: the processor's factory calls this in between. */
    static void addAudioDeviceTypes (juce::AudioDeviceManager& deviceManager);

    /** File name suffixes of the main settings (audio device, Launchpad) and the DAW-mode settings. */
    static constexpr const char* mainSettingsSuffix = ".settings";
    // Says "mcu": the name the DAW-mode settings file has always had on disk.
    static constexpr const char* dawSettingsSuffix = ".mcu";

private:
    void applyParameterOverrides (const CommandLine::Overrides& overrides);
    void applyAudioDeviceOverride (const CommandLine::Overrides& overrides);
    void applyDeviceOverrides (const CommandLine::Overrides& overrides);

    // Destroyed in reverse order: the engine first, the holder with the device manager, then the
    // JACK client, last.
    std::unique_ptr<JackClient> jackClient;
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    std::unique_ptr<JuceMidiDevices> juceMidiDevices;
    std::unique_ptr<JackMidiDevices> jackMidiDevices;
    std::unique_ptr<CombinedMidiDevices> midiDevices;
    std::unique_ptr<AudioDeviceKeeper> audioDeviceKeeper;
    std::unique_ptr<ProfiledMidiDevices> launchpadDevices; // the engine's view: the model's messages
    std::unique_ptr<juce::PropertiesFile> dawSettings;
    std::unique_ptr<LaunchpadEngine> engine;
    std::unique_ptr<EngineClock> engineClock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppSession)
};

} // namespace glim
