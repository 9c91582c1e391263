#pragma once

#include "devices/JackClient.h"
#include "devices/JackMidiPort.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace glim
{

/**
    The MIDI ports open on the app's JACK client. Each is registered under a new short name
    (midi_out_1, midi_in_2 …) in a free slot of the table the process callback serves, and leaves
    the table before its JACK port is unregistered: the cycle that may still hold it ends first.

    Message thread, except process (JACK's real-time thread: it never allocates, locks or logs).
*/
class JackMidiPortRegistry
{
public:
    /** Most ports open at once. */
    static constexpr int maxOpenPorts = 16;

    explicit JackMidiPortRegistry (JackClient& client);

    /** A new port on the running server with its slot, not connected yet; null without a server,
        without a free slot, or when the server refused the port. */
    std::unique_ptr<JackMidiPort> registerPort (const juce::String& target, bool isOutput);

    /** Drains an output, takes the port out of the table and unregisters its JACK port. */
    void unregisterPort (JackMidiPort& port);

    /** Every registered port, in order of registration. */
    const std::vector<JackMidiPort*>& getOpenPorts() const noexcept { return openPorts; }

    /** Keeps the count of what an input that is closing dropped. */
    void addDroppedByClosedInput (uint32_t count);

    /** Messages the inputs, open or closed, received that did not fit their rings. */
    uint64_t countDroppedIncoming() const;

    /** One cycle of every port in the table. */
    void process (uint32_t frames) noexcept;

private:
    JackClient& client;

    // The ports the process callback serves; a slot is emptied before its port goes away.
    std::array<std::atomic<JackMidiPort*>, maxOpenPorts> slots;

    // Every registered port, for reconnection; message thread only.
    std::vector<JackMidiPort*> openPorts;
    int portCounter = 0;
    std::atomic<uint32_t> droppedByClosedInputs{ 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackMidiPortRegistry)
};

} // namespace glim
