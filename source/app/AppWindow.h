#pragma once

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
class JackMidiDevices;
class JuceMidiDevices;
class LaunchpadEngine;
class ProfiledMidiDevices;
} // namespace glim

/**
    The main window and the application's composition root. Owns the standalone holder (and
    through it the processor and the audio device manager), the MIDI devices, the DAW-mode
    settings file, the Launchpad engine and the editor, and wires them together: the devices'
    change notification and the virtual port's messages go straight to the engine, and the
    engine's clock ticks it every 8 ms (less often while nothing moves). Message thread.
*/
class AppWindow : public juce::DocumentWindow
{
public:
    AppWindow();
    ~AppWindow() override;

    /** Stops the engine and darkens the Launchpad; runs once, later calls return at once. */
    void shutdown();

    void closeButtonPressed() override;

    /** Identifier of the Launchpad output: JUCE's default MIDI output or a JACK port (empty when none). */
    juce::String getLaunchpadOutputIdentifier() const;

    glim::AppProcessor* getProcessor() const;
    juce::StandalonePluginHolder* getPluginHolder() const noexcept { return pluginHolder.get(); }
    juce::PropertiesFile* getMcuSettings() const noexcept { return mcuSettings.get(); }

    /** Options of the two settings files; only the suffix differs. */
    static juce::PropertiesFile::Options makeSettingsOptions (const juce::String& suffix);

    /** File name suffixes of the main settings (audio device, Launchpad) and the MCU settings. */
    static constexpr const char* mainSettingsSuffix = ".settings";
    static constexpr const char* mcuSettingsSuffix = ".mcu";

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
    void openAudioSettings();

    // Destroyed in reverse order: the engine first, the holder with the device manager last.
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    std::unique_ptr<glim::JuceMidiDevices> juceMidiDevices;
    std::unique_ptr<glim::JackMidiDevices> jackMidiDevices;
    std::unique_ptr<glim::CombinedMidiDevices> midiDevices;
    std::unique_ptr<glim::AudioDeviceKeeper> audioDeviceKeeper;
    std::unique_ptr<glim::ProfiledMidiDevices> launchpadDevices; // the engine's view: the model's messages
    std::unique_ptr<juce::PropertiesFile> mcuSettings;
    std::unique_ptr<glim::LaunchpadEngine> engine;
    std::unique_ptr<glim::EngineClock> engineClock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppWindow)
};
