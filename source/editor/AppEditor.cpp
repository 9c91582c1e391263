#include "editor/AppEditor.h"

#include "processor/AppProcessor.h"

namespace glim
{

AppEditor::AppEditor (AppProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processor (p)
{
    setSize (640, 445);
}

AppEditor::~AppEditor()
{
    // The next audio block darkens the Launchpad.
    processor.resetRequested.store (true);
}

void AppEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xfff5f3ee)); }

} // namespace glim
