#pragma once

#include "ScenarioWorld.h"

#include <iosfwd>
#include <mutex>
#include <vector>

/**
    Runs a scenario, one command a line, against the real processor and Launchpad engine on
    simulated MIDI devices, and prints what the devices receive and what the app logs.

    Needs JUCE's message manager on the calling thread, but no display and no MIDI or audio
    hardware: the processor has no device manager and the devices are simulated (ScenarioWorld).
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
    struct Command;

    /** Every command of the scenario language, by name. */
    static const std::vector<Command>& getCommands();

    /** Runs the command the line's first word names, after checking how many words it has. */
    void runCommand (const juce::String& line, const juce::StringArray& words);
    static int parseCount (const juce::String& text);
    static double parseValue (const juce::String& text);
    void addDevice (const juce::String& id, const juce::String& name, bool isOutput);
    void setParameter (const juce::String& id, const juce::String& value);
    void sendMidi (const juce::String& id, const juce::StringArray& hexBytes);
    void showFrame (const glim::LedFrame& frame);

    /** Prints whether the output's pads equal the app's picture, and the first difference. */
    void checkPads (const juce::String& id);
    void openEditor();
    void closeEditor();

    const juce::String& requireOutput (const juce::String& id) const;
    const juce::String& requireInput (const juce::String& id) const;

    void print (const juce::String& line);

    std::ostream& out;
    std::ostream& errors;
    std::mutex printLock;

    juce::StringArray declaredIds;
    ScenarioWorld world{ [this] (const juce::String& line) { print (line); } };
};
