#include "devices/JackMidiPortRegistry.h"

#include <algorithm>

namespace glim
{

JackMidiPortRegistry::JackMidiPortRegistry (JackClient& clientToUse)
    : client (clientToUse)
{
    for (auto& slot : slots)
        slot.store (nullptr);
}

std::unique_ptr<JackMidiPort> JackMidiPortRegistry::registerPort (const juce::String& target, bool isOutput)
{
    if (! client.isRunning())
        return nullptr;

    auto slot = std::find_if (slots.begin(), slots.end(), [] (const auto& s) { return s.load() == nullptr; });

    if (slot == slots.end())
        return nullptr;

    const auto shortName = juce::String (isOutput ? "midi_out_" : "midi_in_") + juce::String (++portCounter);
    auto port = std::make_unique<JackMidiPort> (client, shortName, target, isOutput);

    if (! port->attach())
        return nullptr;

    openPorts.push_back (port.get());
    slot->store (port.get());
    return port;
}

void JackMidiPortRegistry::unregisterPort (JackMidiPort& port)
{
    port.drain();
    openPorts.erase (std::remove (openPorts.begin(), openPorts.end(), &port), openPorts.end());

    for (auto& slot : slots)
        if (slot.load() == &port)
            slot.store (nullptr);

    // A cycle that took the port before the slot was emptied may still be running, also when
    // the server has just gone: the port is freed only after it.
    client.waitForRunningCycle();
    port.unregister();
}

void JackMidiPortRegistry::addDroppedByClosedInput (uint32_t count)
{
    droppedByClosedInputs.fetch_add (count);
}

uint64_t JackMidiPortRegistry::countDroppedIncoming() const
{
    uint64_t dropped = droppedByClosedInputs.load();

    for (auto* port : openPorts)
        if (! port->isOutput())
            dropped += port->getDroppedCount();

    return dropped;
}

void JackMidiPortRegistry::process (uint32_t frames) noexcept
{
    for (auto& slot : slots)
        if (auto* port = slot.load(); port != nullptr)
            port->process (frames);
}

} // namespace glim
