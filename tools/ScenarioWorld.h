#pragma once

#include "engine/LaunchpadEngine.h"
#include "engine/ProfiledMidiDevices.h"
#include "processor/AppProcessor.h"
#include "testing/SimulatedMidiDevices.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

/**
    What a scenario acts on: the real processor and Launchpad engine on simulated MIDI devices,
    with the port chooser's settings in memory, an editor made as the window makes it, and a clock
    that moves only when told. What the devices receive and what the app logs go to the print
    function, the log without its time stamp.

    Message thread, except print, which the devices call on the sending thread and the log on any
    thread: it must take care of that itself.
*/
class ScenarioWorld
{
public:
    using PrintFunction = std::function<void (const juce::String& line)>;

    /** The engine's tick, by the clock. */
    static constexpr double tickMs = 8.0;

    /** Frames in a block the processor is prepared for. */
    static constexpr int blockSize = 512;

    /** Installs the logger that prints the app's log; it is removed when the world goes. */
    explicit ScenarioWorld (PrintFunction print);
    ~ScenarioWorld();

    glim::SimulatedMidiDevices& getDevices() noexcept { return devices; }
    const glim::SimulatedMidiDevices& getDevices() const noexcept { return devices; }
    glim::LaunchpadEngine& getEngine() noexcept { return *engine; }
    glim::AppProcessor& getProcessor() noexcept { return processor; }

    /** The port chooser's settings file, kept in memory only. */
    juce::PropertiesFile& getDawSettings() noexcept { return *dawSettings; }

    /** Moves the clock on by count ticks, and ticks the engine each time while the window's timer
        runs; each tick that runs is printed first. */
    void tick (int count);

    /** Moves the clock on without a tick. */
    void advanceClock (double milliseconds);

    void prepare (double sampleRate);

    /** Runs blocks of the given frames, each holding the same level on every frame. Mono
        without a right level. */
    void processAudio (int blocks, int frames, float left, std::optional<float> right);

    /** The picture the app means the Launchpad to show: the DAW grid's or the audio grid's. */
    glim::LedFrame appPicture() const;

    bool isEditorOpen() const noexcept { return editor != nullptr; }
    void openEditor();
    void closeEditor();

    /** The window's shut-down: its timer stops, then the engine closes the port and resets the
        device. */
    void quit();

private:
    class CapturingLogger;

    const PrintFunction print;

    std::atomic<double> clockMs{ 1000.0 };
    std::unique_ptr<CapturingLogger> logger;

    glim::SimulatedMidiDevices devices;
    glim::ProfiledMidiDevices launchpadDevices{ devices }; // the engine's view, as in the app
    std::unique_ptr<juce::PropertiesFile> dawSettings;
    glim::AppProcessor processor;
    std::unique_ptr<glim::LaunchpadEngine> engine;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    int ticksRun = 0;
    bool timerRunning = true;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScenarioWorld)
};
