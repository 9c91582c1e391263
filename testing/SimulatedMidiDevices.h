#pragma once

#include "testing/LaunchpadModel.h"
#include "devices/MidiDevices.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace glim
{

/**
    MIDI devices that exist only in memory, for tests and the scenario runner.

    Devices appear and disappear at run time. Every output records what it received and shows it
    on a Launchpad model of the profile its name selects; it can be told to fail one of its next
    sends. Unplugging a device
    removes it from the lists, and handles that are still open fail every send from then on, as
    a vanished USB device would. Inputs deliver on a thread of their own.

    Choosing the Launchpad output notifies the listeners synchronously on the message thread,
    also when the choice did not change, the way a device manager also notifies for changes that
    do not concern MIDI. Handles must not outlive the object that opened them.
*/
class SimulatedMidiDevices : public MidiDevices
{
public:
    SimulatedMidiDevices();
    ~SimulatedMidiDevices() override;

    /** Adds a device; an identifier may come back after it was unplugged, as a fresh device.
        Adding and unplugging notify the device-list listeners synchronously. */
    void addOutput (const juce::String& identifier, const juce::String& name);
    void addInput (const juce::String& identifier, const juce::String& name);
    void unplug (const juce::String& identifier);

    bool isOutput (const juce::String& identifier) const;
    bool isInput (const juce::String& identifier) const;

    /** The n-th next send to the output (1 = the very next) throws and is not received. */
    void failSend (const juce::String& outputIdentifier, int n = 1);

    /** Delivers a message to every started handle of the input on a thread other than the
        calling one, and returns once it was handled. Nothing happens for an unplugged input. */
    void deliver (const juce::String& inputIdentifier, const juce::MidiMessage& message);

    /** Everything the output received, oldest first, across all its handles. */
    std::vector<juce::MidiMessage> getReceived (const juce::String& outputIdentifier) const;

    /** What the output shows when it is a Launchpad. */
    LedFrame getPads (const juce::String& outputIdentifier) const;

    /** Called on the sending thread for every message an output receives. */
    std::function<void (const juce::String& identifier, const juce::MidiMessage& message)> onReceived;

    /** A change notification that does not come from a Launchpad choice. */
    void sendChangeNotification();

    /** How often the device lists were read, either of them. */
    int getListReads() const noexcept { return listReads.load(); }

    /** What the transports lost, as a test sets it. */
    TransportCounts transportCounts;
    TransportCounts getTransportCounts() override { return transportCounts; }

    juce::Array<juce::MidiDeviceInfo> getOutputDevices() override;
    juce::Array<juce::MidiDeviceInfo> getInputDevices() override;
    juce::String getLaunchpadOutputIdentifier() override;
    Output* getLaunchpadOutput() override;
    void setLaunchpadOutput (const juce::String& identifier) override;
    void reopenLaunchpadOutput() override;
    void addChangeListener (juce::ChangeListener* listener) override;
    void removeChangeListener (juce::ChangeListener* listener) override;
    void addDeviceListListener (juce::ChangeListener* listener) override;
    void removeDeviceListListener (juce::ChangeListener* listener) override;
    std::unique_ptr<Input> openInput (const juce::String& identifier,
                                      juce::MidiInputCallback& callback) override;
    std::unique_ptr<Output> openOutput (const juce::String& identifier) override;

private:
    std::atomic<int> listReads{ 0 };
    struct OutputDevice;
    struct InputDevice;
    class SimulatedOutput;
    class SimulatedInput;

    std::shared_ptr<OutputDevice> findOutput (const juce::String& identifier) const;
    std::shared_ptr<InputDevice> findInput (const juce::String& identifier) const;
    void notifyReceived (const juce::String& identifier, const juce::MidiMessage& message);

    mutable std::mutex lock;
    std::vector<std::shared_ptr<OutputDevice>> outputs; // in order of appearance
    std::vector<std::shared_ptr<InputDevice>> inputs;
    juce::String launchpadIdentifier;
    std::unique_ptr<Output> launchpadOutput;
    juce::ChangeBroadcaster changeBroadcaster;
    juce::ChangeBroadcaster deviceListBroadcaster;
    std::atomic<int> openHandles{ 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedMidiDevices)
};

} // namespace glim
