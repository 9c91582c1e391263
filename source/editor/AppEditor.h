#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace glim
{

class AppProcessor;

/** The processor's editor: the application's only view. */
class AppEditor : public juce::AudioProcessorEditor
{
public:
    explicit AppEditor (AppProcessor& processor);
    ~AppEditor() override;

    void paint (juce::Graphics& g) override;

private:
    AppProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppEditor)
};

} // namespace glim
