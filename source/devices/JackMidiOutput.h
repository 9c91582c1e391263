#pragma once

#include "devices/JackMidiPort.h"
#include "devices/JackMidiPortRegistry.h"
#include "devices/MidiDevices.h"

#include <memory>

namespace glim
{

/**
    An open JACK MIDI output as the callers see it: owns its port and unregisters it when it goes,
    after the port's last messages have left.

    Made and destroyed on the message thread; sendMessageNow on any thread, one at a time. Must not
    outlive the registry that made its port.
*/
class JackMidiOutput : public MidiDevices::Output
{
public:
    JackMidiOutput (JackMidiPortRegistry& registry, std::unique_ptr<JackMidiPort> port);
    ~JackMidiOutput() override;

    bool sendMessageNow (const juce::MidiMessage& message) override;

    JackMidiPort& getPort() const noexcept { return *port; }

private:
    JackMidiPortRegistry& registry;
    const std::unique_ptr<JackMidiPort> port;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackMidiOutput)
};

} // namespace glim
