#include "devices/JackMidiInput.h"

namespace glim
{

JackMidiInput::JackMidiInput (JackMidiPortRegistry& registryToUse, std::unique_ptr<JackMidiPort> portToUse,
                              juce::MidiInputCallback& callbackToUse)
    : juce::Thread ("JACK MIDI input")
    , registry (registryToUse)
    , port (std::move (portToUse))
    , callback (callbackToUse)
{
}

JackMidiInput::~JackMidiInput()
{
    stop();
    registry.addDroppedByClosedInput (port->getDroppedCount());
    registry.unregisterPort (*port);
}

void JackMidiInput::start()
{
    if (isThreadRunning())
        return;

    // Like a device opened just now: what arrived before the start is not delivered.
    uint8_t stale[MidiMessageRing::maxMessageSize];
    while (port->peekReceived (stale) > 0)
        port->popReceived();

    startThread();
}

void JackMidiInput::stop()
{
    signalThreadShouldExit();
    port->wakeReader();
    stopThread (2000);
}

void JackMidiInput::run()
{
    uint8_t bytes[MidiMessageRing::maxMessageSize];

    while (! threadShouldExit())
    {
        port->waitForIncoming();

        for (size_t size; ! threadShouldExit() && (size = port->peekReceived (bytes)) > 0;)
        {
            const juce::MidiMessage message (bytes, (int) size,
                                             juce::Time::getMillisecondCounterHiRes() * 0.001);
            port->popReceived();
            callback.handleIncomingMidiMessage (nullptr, message);
        }
    }
}

} // namespace glim
