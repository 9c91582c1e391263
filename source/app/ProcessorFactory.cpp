#include "app/AppSession.h"
#include "processor/AppProcessor.h"

// The standalone holder makes its processor through this function and initialises its device
// manager right after, still in its constructor: the app's audio device types go in between.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
        glim::AppSession::addAudioDeviceTypes (holder->deviceManager);

    return new glim::AppProcessor();
}
