#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <memory>

namespace glim
{

/**
    What the engine and the editor ask of MIDI devices. The app uses the implementation over
    JUCE's devices; tests and the scenario runner use simulated devices. Message thread, unless a
    member says otherwise.
*/
class MidiDevices
{
public:
    /** An open MIDI output. */
    class Output
    {
    public:
        virtual ~Output() = default;

        /** Hands the message to the device; false when it could not (unplugged, its peer or the
            server gone, a full queue), and nothing of it was sent. */
        [[nodiscard]] virtual bool sendMessageNow (const juce::MidiMessage& message) = 0;
    };

    /** An open MIDI input; it delivers to the callback given when it was opened, on its own thread. */
    class Input
    {
    public:
        virtual ~Input() = default;
        virtual void start() = 0;
        virtual void stop() = 0;
    };

    virtual ~MidiDevices() = default;

    /** Whether the list holds a device of that identifier. */
    static bool lists (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier)
    {
        return std::any_of (devices.begin(), devices.end(),
                            [&] (const juce::MidiDeviceInfo& device)
                            { return device.identifier == identifier; });
    }

    /** Whether the list holds a device of that name or identifier: how users name a device. */
    static bool listsNameOrIdentifier (const juce::Array<juce::MidiDeviceInfo>& devices,
                                       const juce::String& text)
    {
        return std::any_of (devices.begin(), devices.end(),
                            [&] (const juce::MidiDeviceInfo& device)
                            { return device.name == text || device.identifier == text; });
    }

    /** MIDI outputs and inputs, name and identifier, in the system's order. */
    virtual juce::Array<juce::MidiDeviceInfo> getOutputDevices() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getInputDevices() = 0;

    /** The Launchpad output: the device manager's default MIDI output (empty / null when none).
        The engine reads both every tick: an implementation hands out what it stores, so that
        reading allocates nothing. */
    virtual juce::String getLaunchpadOutputIdentifier() = 0;
    virtual Output* getLaunchpadOutput() = 0;

    /** Chooses the Launchpad output by identifier (empty: none); a change notification follows. */
    virtual void setLaunchpadOutput (const juce::String& identifier) = 0;

    /** Opens the chosen Launchpad output afresh, keeping the choice: a device that was unplugged and
        came back under its identifier leaves the old handle dead. getLaunchpadOutput then hands out
        a new output, or null when the device cannot be opened. No change notification follows. */
    virtual void reopenLaunchpadOutput() = 0;

    /** Listeners of the change notification that follows a choice of the Launchpad output. */
    virtual void addChangeListener (juce::ChangeListener* listener) = 0;
    virtual void removeChangeListener (juce::ChangeListener* listener) = 0;

    /** Listeners of the notification that follows a change of the device lists (a device appeared
        or vanished). It arrives on the message thread. */
    virtual void addDeviceListListener (juce::ChangeListener* listener) = 0;
    virtual void removeDeviceListListener (juce::ChangeListener* listener) = 0;

    /** Opens a device by identifier; null when it cannot be opened. */
    virtual std::unique_ptr<Input> openInput (const juce::String& identifier,
                                              juce::MidiInputCallback& callback) = 0;
    virtual std::unique_ptr<Output> openOutput (const juce::String& identifier) = 0;

    /** What the transports lost, counted since the start. */
    struct TransportCounts
    {
        uint64_t droppedIncoming = 0; // messages that did not fit an input's buffer
        uint64_t lateCycles = 0;      // cycles around which sent messages may not have arrived
    };

    /** Zero where nothing can be lost that way (the system's devices). Message thread. */
    virtual TransportCounts getTransportCounts() { return {}; }
};

} // namespace glim
