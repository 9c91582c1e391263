#pragma once

#include "core/WakeSignal.h"
#include "devices/MidiDevices.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

struct _jack_client;
struct _jack_port;

namespace glim
{

/**
    MIDI ports of a JACK server as MIDI devices. The MIDI input ports of other clients are the
    outputs, their MIDI output ports the inputs; each is named and identified by its full JACK
    name, client:port. Ports of this object's own client are never listed.

    One JACK client, opened at construction when a server runs, or else as soon as one does (tried
    every two seconds; a server is never started; until then every list is empty and nothing
    opens). When the server goes away the client is dropped and a server is looked for again at
    the same pace; when one is back, every port still open is registered and connected again and
    the Launchpad is announced like a new choice. Both show in the device-list notification.

    Opening a device registers a port of the client and connects it to the chosen port. Sends go
    into a lock-free ring that the process callback drains at the start of the next cycle, in
    order; a full ring or a port without connection (its peer has gone, or the server has) is a
    failed send. An output port is unregistered only once its ring is empty and one more cycle
    has run, so that the last messages before it goes (a reset at quit) reach the device; the
    wait is bounded and skipped without a server. Incoming messages are handed over the same way
    to a thread of the input, which calls the callback.

    The Launchpad output is kept here: choosing a port that is not there yet keeps the choice,
    and the port is connected when it appears. A chosen port that comes back after it vanished
    is connected again and announced like a new choice, so that the device is taken over.

    Everything runs on the message thread except sendMessageNow (any thread, one at a time per
    handle), the input callbacks (the input's own thread) and the JACK callbacks (the process
    callback on JACK's real-time thread; the notifications on JACK's own thread, which only
    post to the message thread; the shutdown callback only sets atomics and fires a wake signal,
    which is safe even in a signal handler). Handles must not outlive the object that opened them.
*/
class JackMidiDevices : public MidiDevices,
                        private juce::AsyncUpdater,
                        private juce::Timer,
                        private WakeSignal::Listener
{
public:
    /** Most ports open at once, the Launchpad's included. */
    static constexpr int maxOpenPorts = 16;

    /** Bytes of messages a port holds between two process cycles. */
    static constexpr size_t ringBytes = 16384;

    explicit JackMidiDevices (const juce::String& clientName);

    /** How often a missing server is looked for. */
    static constexpr int serverRetryMilliseconds = 2000;
    ~JackMidiDevices() override;

    /** Longest wait for an output port's last messages to leave before it is unregistered. */
    static constexpr int drainLimitMilliseconds = 500;

    /** Whether the client is connected to a running server. */
    bool isRunning() const noexcept;

    /** Listeners of the server's coming and going (isRunning changed). Message thread. */
    void addServerListener (juce::ChangeListener* listener);
    void removeServerListener (juce::ChangeListener* listener);

    /** The client's name on the server (the requested name, or a variant of it), or empty. */
    juce::String getClientName() const;

    /** Whether the identifier has the form of a JACK port name, client:port. */
    static bool looksLikePortName (const juce::String& identifier);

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
    struct Port;
    class JackOutput;
    class JackInput;

    juce::Array<juce::MidiDeviceInfo> listPorts (unsigned long flags) const;
    bool portExists (const juce::String& fullName, unsigned long flags) const;
    std::unique_ptr<Port> registerPort (const juce::String& target, bool isOutput);
    bool attachPort (Port& port);
    void unregisterPort (Port& port);
    void drain (const Port& port);
    bool connect (Port& port);
    std::unique_ptr<JackOutput> makeOutput (const juce::String& target);
    bool openClient();
    void closeClient();
    void wakeSignalled() override;
    void announceLaunchpadReturn();
    void handleAsyncUpdate() override;
    void timerCallback() override;

    static int processCallback (uint32_t frames, void* self) noexcept;
    static void portRegistrationCallback (uint32_t port, int registered, void* self);
    static void shutdownCallback (void* self);

    const juce::String requestedName;
    _jack_client* client = nullptr;
    juce::String clientPrefix;
    std::atomic<bool> serverGone{ false };
    bool hadClient = false;
    juce::ChangeBroadcaster serverChanges;

    // Fired by the shutdown callback: brings the server's loss to the message thread.
    WakeSignal serverWake;

    // The ports the process callback serves; a slot is emptied before its port goes away.
    std::array<std::atomic<Port*>, maxOpenPorts> slots;
    std::atomic<bool> processing{ false };

    // Every registered port, for reconnection; message thread only.
    std::vector<Port*> openPorts;
    int portCounter = 0;

    juce::ChangeBroadcaster launchpadChanges;
    juce::ChangeBroadcaster deviceListChanges;
    juce::String launchpadIdentifier;
    std::unique_ptr<JackOutput> launchpadOutput;
    bool launchpadWasConnected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackMidiDevices)
};

} // namespace glim
