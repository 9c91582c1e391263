#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace glim
{

/** The framework's device selector, limited to audio input: at most two channels, shown as a
    stereo pair, no outputs and no MIDI. */
class CleanDeviceSelector : public juce::AudioDeviceSelectorComponent
{
public:
    explicit CleanDeviceSelector (juce::AudioDeviceManager& manager);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CleanDeviceSelector)
};

} // namespace glim
