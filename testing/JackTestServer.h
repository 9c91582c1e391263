#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace glim
{

/**
    A JACK server of a test's own: `jackd -n NAME -d dummy`, with JACK_DEFAULT_SERVER pointing
    this process's clients at it. Started by the constructor (isRunning says whether it came
    up) and stopped by stop() or the destructor. One runs on the machine at a time: the
    constructor waits for any other to go. Used from the test's thread.
*/
class JackTestServer
{
public:
    /** With the dummy driver's two capture and two playback channels unless told. */
    explicit JackTestServer (int sampleRate = 48000, int period = 256, int captureChannels = 2);
    ~JackTestServer();

    bool isRunning() const noexcept { return pid > 0; }
    const juce::String& getName() const noexcept { return name; }

    /** Stops the server and waits for it to exit. */
    void stop();

    /** Starts the server again under the same name and settings, as a JACK control app does to
        change them; false when it did not come up. */
    bool restart();

private:
    void start (const juce::String& serverName);

    juce::String name;
    int serverRate = 48000, serverPeriod = 256, serverCaptureChannels = 2;
    pid_t pid = -1;
    int machineLock = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackTestServer)
};

} // namespace glim
