#pragma once

#include "devices/MidiDevices.h"
#include "engine/RetryLog.h"

namespace glim
{

/**
    The DAW port: the MIDI port on which a DAW sends the Mackie Control meters of DAW Meter mode,
    chosen by name (virtual ports get new identifiers between sessions). Opens it, refusing the
    Launchpad's own port, and logs each attempt of the retries of DAW Meter mode only when it ends
    differently from the last one. Its messages go to the receiver on the port's MIDI thread;
    nothing is sent back to the DAW.

    Message thread, except the receiver's calls.
*/
class DawPort
{
public:
    DawPort (MidiDevices& devices, juce::MidiInputCallback& receiver);
    ~DawPort();

    /** One attempt of DAW Meter mode's retries while the port is closed: opens the named port
        (nothing when the name is empty). Returns whether it is open. */
    bool tryOpen (const juce::String& name);

    /** The retries ended (the port opened, or DAW Meter mode was left): writes what the log still
        owes them. */
    void stopRetrying();

    /** A device appeared or vanished: a name that could not be the DAW's port is tried again. */
    void deviceListChanged() noexcept { refusedName.clear(); }

    /** Opens the named port, which must not be open; returns whether it opened. */
    bool open (const juce::String& name);

    /** Closes the port (and logs it, also when none was open). */
    void close();

    /** Stops the delivery of messages, without a word: the receiver is going away. */
    void stopDelivering();

    bool isOpen() const noexcept { return input != nullptr; }
    const juce::String& getName() const noexcept { return openName; }
    const juce::String& getIdentifier() const noexcept { return openIdentifier; }

private:
    MidiDevices& devices;
    juce::MidiInputCallback& receiver;
    std::unique_ptr<MidiDevices::Input> input;

    // Opened beside the input when the DAW's port has an output of the same name; nothing is sent
    // on it, but DAWs that see their surface's port opened both ways are content.
    std::unique_ptr<MidiDevices::Output> output;

    juce::String openName, openIdentifier;

    // A name that exists only as a port receiving MIDI: it cannot become the DAW's port until the
    // devices change, so the retries skip it until then instead of walking the lists every tick.
    juce::String refusedName;
    RetryLog attempts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DawPort)
};

} // namespace glim
