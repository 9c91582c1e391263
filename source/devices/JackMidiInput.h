#pragma once

#include "devices/JackMidiPort.h"
#include "devices/JackMidiPortRegistry.h"
#include "devices/MidiDevices.h"

#include <memory>

namespace glim
{

/**
    An open JACK MIDI input as the callers see it: owns its port, and while started hands what the
    process callback put in the port's ring to the callback, on a thread of its own. When it goes
    it keeps its count of dropped messages in the registry and unregisters the port.

    Message thread, except the callback (the input's own thread). Must not outlive the registry
    that made its port.
*/
class JackMidiInput : public MidiDevices::Input, private juce::Thread
{
public:
    JackMidiInput (JackMidiPortRegistry& registry, std::unique_ptr<JackMidiPort> port,
                   juce::MidiInputCallback& callback);
    ~JackMidiInput() override;

    void start() override;
    void stop() override;

private:
    void run() override;

    JackMidiPortRegistry& registry;
    const std::unique_ptr<JackMidiPort> port;
    juce::MidiInputCallback& callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackMidiInput)
};

} // namespace glim
