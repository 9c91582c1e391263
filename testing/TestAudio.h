#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace glim::testing_support
{

/** A block whose every channel alternates between +magnitude and -magnitude: a steady peak. */
inline juce::AudioBuffer<float> alternatingBlock (int numChannels, int numSamples, float magnitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, i % 2 == 0 ? magnitude : -magnitude);

    return buffer;
}

} // namespace glim::testing_support
