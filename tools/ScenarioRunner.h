#pragma once

#include "editor/AppEditor.h"
#include "engine/LaunchpadEngine.h"
#include "engine/ProfiledMidiDevices.h"
#include "processor/AppProcessor.h"
#include "testing/SimulatedMidiDevices.h"

#include <atomic>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/**
    Runs a scenario, one command a line, against the real processor and Launchpad engine on
    simulated MIDI devices, and prints what the devices receive and what the app logs.

    Needs JUCE's message manager on the calling thread, but no display and no MIDI or audio
    hardware: the processor has no device manager and the devices are simulated.
*/
class ScenarioRunner
{
public:
    static constexpr int exitScenarioError = 2;

    ScenarioRunner (std::ostream& out, std::ostream& errors);
    ~ScenarioRunner();

    /** Runs the scenario line by line. Returns 0, or exitScenarioError after the first bad line,
        which is reported on the error stream with sourceName and its line number. */
    int run (std::istream& scenario, const juce::String& sourceName = "<stdin>");

private:
    class ScenarioError;
    class CapturingLogger;
    struct Command;

    /** Every command of the scenario language, by name. */
    static const std::vector<Command>& getCommands();

    /** Runs the command the line's first word names, after checking how many words it has. */
    void runCommand (const juce::String& line, const juce::StringArray& words);
    static int parseCount (const juce::String& text);
    static double parseValue (const juce::String& text);
    void addDevice (const juce::String& id, const juce::String& name, bool isOutput);
    void tick (int count);
    void setParameter (const juce::String& id, const juce::String& value);
    void prepare (double sampleRate);
    void processAudio (int blocks, int frames, float left, std::optional<float> right);
    void sendMidi (const juce::String& id, const juce::StringArray& hexBytes);
    void showFrame (const glim::LedFrame& frame);

    /** The picture the app means the Launchpad to show: the DAW grid's or the audio grid's. */
    glim::LedFrame appPicture() const;

    /** Prints whether the output's pads equal the app's picture, and the first difference. */
    void checkPads (const juce::String& id);
    void openEditor();
    void closeEditor();
    void quit();

    const juce::String& requireOutput (const juce::String& id) const;
    const juce::String& requireInput (const juce::String& id) const;

    void print (const juce::String& line);

    std::ostream& out;
    std::ostream& errors;
    std::mutex printLock;

    std::atomic<double> clockMs{ 1000.0 };
    std::unique_ptr<CapturingLogger> logger;
    juce::StringArray declaredIds;

    glim::SimulatedMidiDevices devices;
    glim::ProfiledMidiDevices launchpadDevices{ devices }; // the engine's view, as in the app
    std::unique_ptr<juce::PropertiesFile> dawSettings;
    glim::AppProcessor processor;
    std::unique_ptr<glim::LaunchpadEngine> engine;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    int ticksRun = 0;
    bool timerRunning = true;
    double sampleRate = 44100.0;

    static constexpr int blockSize = 512;
};
