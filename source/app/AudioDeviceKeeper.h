#pragma once

#include "devices/JackClient.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace glim
{

/**
    Keeps the audio device the user chose. At start it says in the log when the saved device is
    missing and what was opened in its place (JUCE opens its first device quietly). A JACK device
    stays open while its server is away and comes back with it; the keeper says so in the log,
    and when the saved JACK setup was not open (the server appeared after a start without it) it
    opens it once the server is there, so that the meter resumes. The saved choice itself stays in the
   settings: JUCE keeps it as the chosen setup (createStateXml) while another device stands in, and that is
   what the app saves at quit. Message thread.
*/
class AudioDeviceKeeper : private JackClient::Listener, private juce::Timer
{
public:
    /** A server that is back may still be bringing its clients up (PipeWire's nodes come a moment
        after its JACK interface answers): opening the saved setup is tried this many times, this
        far apart, before the WARNING. */
    static constexpr int reopenAttempts = 5;
    static constexpr int reopenRetryMilliseconds = 1000;

    /** The device manager has been initialised from the saved setup, with the given numbers of
        channels; the keeper opens it again the same way. */
    AudioDeviceKeeper (juce::AudioDeviceManager& deviceManager, JackClient& jack, int inputChannels,
                       int outputChannels);
    ~AudioDeviceKeeper() override;

    /** Logs a WARNING when what is open is not the chosen device (whose choice: "saved", or the
        "command line's"). Returns whether it is. */
    bool checkOpenedDevice (const juce::String& whose = "saved");

    /** What a device setup names: its type and device, for instance JACK "system", or JACK
        "in" / "out" when input and output differ. */
    static juce::String describe (const juce::String& type, const juce::String& input,
                                  const juce::String& output);

    /** The saved setup's description, or empty when it names no device. */
    static juce::String describeSaved (const juce::XmlElement& savedSetup);

private:
    void jackServerStarted() override;
    void jackServerGone() override;
    void timerCallback() override;
    bool savedSetupIsJack() const;

    /** Opens the chosen setup again; true when it is open. */
    bool reopen (const juce::XmlElement& chosen);
    bool isSavedDeviceOpen (const juce::XmlElement& savedSetup) const;
    juce::String describeCurrent() const;

    juce::AudioDeviceManager& deviceManager;
    JackClient& jack;
    const int inputChannels, outputChannels;
    int attemptsLeft = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceKeeper)
};

} // namespace glim
