// glimmerbar-sim [FILE]: runs a scenario (standard input when no FILE) on simulated MIDI devices.
#include "ScenarioRunner.h"

#include <fstream>
#include <iostream>

int main (int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && (std::string (argv[1]) == "-h" || std::string (argv[1]) == "--help")))
    {
        std::cerr << "usage: glimmerbar-sim [FILE]\n"
                     "Runs the scenario in FILE, or on standard input, against the processor and the\n"
                     "Launchpad engine on simulated MIDI devices. See tests/scenarios for examples.\n";
        return argc > 2 ? ScenarioRunner::exitScenarioError : 0;
    }

    // The processor and the engine need JUCE's message manager; no display is opened.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ScenarioRunner runner (std::cout, std::cerr);

    if (argc == 1)
        return runner.run (std::cin);

    std::ifstream file (argv[1]);

    if (! file)
    {
        std::cerr << "glimmerbar-sim: cannot read " << argv[1] << "\n";
        return ScenarioRunner::exitScenarioError;
    }

    return runner.run (file, argv[1]);
}
