#pragma once

#include "devices/JackClient.h"
#include "devices/JackMidiPort.h"
#include "devices/JackMidiPortRegistry.h"
#include "devices/MidiDevices.h"

#include <memory>

namespace glim
{

class JackMidiOutput;

/**
    MIDI ports of a JACK server as MIDI devices, on the app's JACK client. The MIDI input ports of
    other clients are the outputs, their MIDI output ports the inputs; each is named and
    identified by its full JACK name, client:port. Ports of the app's own client are never listed.

    Until the client runs every list is empty and nothing opens. When the server goes away every
    open port loses its JACK port and its waiting messages; when one is back, every port still
    open is registered again under its old short name and connected as soon as its peer is there,
    and the Launchpad is announced like a new choice. Both show in the device-list notification.

    Opening a device registers a port of the client (a JackMidiPort, in a JackMidiPortRegistry)
    and connects it to the chosen port; the handle is a JackMidiOutput or a JackMidiInput. Sends
    go into a lock-free ring that the process callback drains at the start of the next cycle, in
    order, once a new connection has settled (connectionSettleMilliseconds); a full ring, or a port
    not connected to its peer (gone, unplugged in a patchbay, or the server gone), is a failed
    send. An output port is unregistered only once its ring is empty and one more cycle has run,
    so that the last messages before it goes (a reset at quit) reach the device; the wait is
    bounded and skipped without a server. Incoming messages are handed over the same way to a
    thread of the input, which calls the callback.

    The Launchpad output is kept here: choosing a port that is not there yet keeps the choice,
    and the port is connected when it appears. Every connection to it made after it had none (the
    port came back, even within one update, or was disconnected in a patchbay) is announced like a
    new choice, so that the device is taken over.

    Everything runs on the message thread except sendMessageNow (any thread, one at a time per
    handle), the input callbacks (the input's own thread) and process (JACK's real-time thread).
    Handles must not outlive the object that opened them.
*/
class JackMidiDevices : public MidiDevices, private JackClient::Listener, private JackClient::Processor
{
public:
    /** Most ports open at once, the Launchpad's included. */
    static constexpr int maxOpenPorts = JackMidiPortRegistry::maxOpenPorts;

    /** The ports' figures; JackMidiPort says what each is for. */
    static constexpr size_t ringBytes = JackMidiPort::ringBytes;
    static constexpr double connectionSettleMilliseconds = JackMidiPort::connectionSettleMilliseconds;
    static constexpr int graphSwitchCycles = JackMidiPort::graphSwitchCycles;
    static constexpr int drainLimitMilliseconds = JackMidiPort::drainLimitMilliseconds;

    explicit JackMidiDevices (JackClient& client);
    ~JackMidiDevices() override;

    /** Whether the client runs on a server. */
    bool isRunning() const noexcept { return client.isRunning(); }

    /** Whether the identifier has the form of a JACK port name, client:port. */
    static bool looksLikePortName (const juce::String& identifier);

    /** Messages the inputs received that did not fit their rings, and the client's late cycles. */
    TransportCounts getTransportCounts() override;

    juce::Array<juce::MidiDeviceInfo> getOutputDevices() override;
    juce::Array<juce::MidiDeviceInfo> getInputDevices() override;
    juce::String getLaunchpadOutputIdentifier() override;
    Output* getLaunchpadOutput() override;
    void setLaunchpadOutput (const juce::String& identifier) override;

    /** The Launchpad output is a port of this client and stays valid: it is connected again. */
    void reopenLaunchpadOutput() override;
    void addChangeListener (juce::ChangeListener* listener) override;
    void removeChangeListener (juce::ChangeListener* listener) override;
    void addDeviceListListener (juce::ChangeListener* listener) override;
    void removeDeviceListListener (juce::ChangeListener* listener) override;
    std::unique_ptr<Input> openInput (const juce::String& identifier,
                                      juce::MidiInputCallback& callback) override;
    std::unique_ptr<Output> openOutput (const juce::String& identifier) override;

private:
    juce::Array<juce::MidiDeviceInfo> listPorts (unsigned long flags) const;
    bool portExists (const juce::String& fullName, unsigned long flags) const;
    std::unique_ptr<JackMidiOutput> makeOutput (const juce::String& target);
    /** Connects the Launchpad when it is not; true when a new connection was announced. */
    bool connectLaunchpad();
    void announceLaunchpadReturn();

    void jackServerStarted() override;
    void jackServerGone() override;
    void jackGraphChanged() override;
    void process (uint32_t frames) noexcept override;

    JackClient& client;
    JackMidiPortRegistry ports;

    juce::ChangeBroadcaster launchpadChanges;
    juce::ChangeBroadcaster deviceListChanges;
    juce::String launchpadIdentifier;
    std::unique_ptr<JackMidiOutput> launchpadOutput;
    bool launchpadConnected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackMidiDevices)
};

} // namespace glim
