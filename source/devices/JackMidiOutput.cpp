#include "devices/JackMidiOutput.h"

namespace glim
{

JackMidiOutput::JackMidiOutput (JackMidiPortRegistry& registryToUse, std::unique_ptr<JackMidiPort> portToUse)
    : registry (registryToUse)
    , port (std::move (portToUse))
{
}

JackMidiOutput::~JackMidiOutput()
{
    registry.unregisterPort (*port);
}

bool JackMidiOutput::sendMessageNow (const juce::MidiMessage& message)
{
    return port->send (message);
}

} // namespace glim
