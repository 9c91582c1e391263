#include "editor/CleanDeviceSelector.h"

namespace glim
{

CleanDeviceSelector::CleanDeviceSelector (juce::AudioDeviceManager& manager)
    : juce::AudioDeviceSelectorComponent (manager,
                                          0,     // minAudioInputChannels
                                          2,     // maxAudioInputChannels: the meter reads two
                                          0,     // minAudioOutputChannels
                                          0,     // maxAudioOutputChannels: the audio goes nowhere
                                          false, // showMidiInputOptions
                                          false, // showMidiOutputSelector: the editor picks the Launchpad
                                          true,  // showChannelsAsStereoPairs
                                          false) // hideAdvancedOptionsWithButton
{
}

} // namespace glim
