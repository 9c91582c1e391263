#pragma once

#include "core/LedGrid.h"
#include "core/LedMessage.h"
#include "core/McuMeterDecoder.h"
#include "devices/MidiDevices.h"
#include "engine/DawPort.h"
#include "engine/MeterSource.h"
#include "core/LogLine.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace glim
{

/**
    Everything that feeds the Launchpad, driven by the 8 ms ticks of its clock (EngineClock): the audio-mode
    backlog, the DAW-mode picture from the DAW port's Mackie Control meters, the takeover of a newly chosen
    device, and the reset at shut-down. Needs no display, so tests and the scenario runner drive
    it on simulated devices.

    All operations run on the message thread, except handleIncomingMidiMessage, which runs on
    the MIDI thread of the virtual port and only touches the decoder.
*/
class LaunchpadEngine : public juce::ChangeListener, public juce::MidiInputCallback
{
public:
    static constexpr int messagesPerTick = 20;
    static constexpr int ticksPerRateLine = 120;
    static constexpr int takeoverDelayTicks = 2;

    /** Ticks after a takeover within which a late transport cycle (its reset may be lost with
        it) repeats the takeover, once, instead of only repainting. */
    static constexpr int takeoverRepeatTicks = 125;

    /** The settings key of the DAW port's name (names, not identifiers: virtual ports get new
        identifiers between sessions). */
    // Says "mcu": the key saved settings files have always used for the port.
    static constexpr const char* dawPortNameKey = "mcuPortName";

    /** meterSource and dawSettings may be null: the steps that need them are skipped. The owner
        registers the engine with the devices' change notification; the engine follows the device
        lists by itself. */
    LaunchpadEngine (MidiDevices& devices, MeterSource* meterSource, juce::PropertiesFile* dawSettings,
                     MillisecondClock clock = {});
    ~LaunchpadEngine() override;

    /** One tick of the engine's 8 ms clock. */
    void tick();

    /** True when ticks would only count towards the rate line: audio mode with nothing queued,
        nothing waiting at the meter and no takeover under way. The owner may then stop ticking
        until the rate line is due or something moves (see passIdleTicks). */
    bool isIdle() const;

    /** Ticks until the one that writes the rate line. */
    int ticksUntilRateLine() const noexcept { return ticksPerRateLine - rateTicks; }

    /** Counts ticks that were skipped while idle towards the rate line, as if they had run; the
        next tick still writes the line when it is due. */
    void passIdleTicks (int count) noexcept;

    /** A change of the devices: takes over a newly chosen Launchpad output. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Takes over the output chosen before the engine listened (a choice restored at start). Until
        the engine has taken an output over, nothing is sent to it. */
    void takeOverChosenOutput() { changeListenerCallback (nullptr); }

    /** A message from the virtual port, on its MIDI thread. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Closes the virtual port and darkens the Launchpad; runs once. The owner stops the timer. */
    void shutdown();

    /** Resets the device at once and defers the rest of the takeover by two ticks. */
    void takeOver (MidiDevices::Output* output);

    void openDawPort (const juce::String& name);
    void closeDawPort();

    bool isDawMode() const noexcept { return dawPort.isOpen(); }
    bool hasShutDown() const noexcept { return isShutDown; }
    const juce::String& getOpenPortName() const noexcept { return dawPort.getName(); }
    size_t getPendingAudioSize() const noexcept { return pendingAudio.size(); }

    /** The DAW picture of the last DAW-mode tick, unrotated: entry row * 8 + strip. */
    const LedFrame& getDawPicture() const noexcept { return dawPicture; }

    /** The DAW-mode picture as meant for the device, in its orientation. */
    const LedFrame& getDawDevicePicture() const noexcept { return dawGrid.current; }

private:
    /** Forwards the device lists' notification, which arrives as a change message too. */
    class DeviceListWatcher : public juce::ChangeListener
    {
    public:
        explicit DeviceListWatcher (LaunchpadEngine& ownerToUse)
            : owner (ownerToUse)
        {
        }

        void changeListenerCallback (juce::ChangeBroadcaster*) override { owner.deviceListChanged(); }

    private:
        LaunchpadEngine& owner;
    };

    /** A device appeared or vanished: lets go of a vanished Launchpad output or DAW port, and takes
        over a Launchpad output that came back. */
    void deviceListChanged();

    /** Lets go of the chosen output when it is not listed; reopens it when it is listed again or
        listed after its sends failed. */
    void followChosenOutput();

    void serviceAudioMode();
    void serviceDawMode();
    void switchToAudioMode();

    /** Repaints the device after messages that may have been lost; logs the counts with the
        rate line. */
    void followTransport (bool rateLineDue);

    /** The DAW port opened: the meter pauses and the DAW picture starts dark. */
    void startDawMode();
    void sendTakeoverBody();

    /** Sends at most messagesPerTick messages of the queue, oldest first, and counts them.
        Returns false when a send failed and the queue was dropped. */
    bool sendPaced (MidiDevices::Output& output, std::vector<LedMessage>& queue, int& sentCount,
                    const char* modeName);

    /** The Launchpad output to send to: the chosen one; null while it is gone. */
    MidiDevices::Output* getOutput();

    /** Takes over the output and repaints every pad of the active picture after it. */
    void startTakeover (MidiDevices::Output& output);

    /** Opens the chosen output afresh and takes it over, after its sends failed or it vanished. */
    void reopenOutput();

    MidiDevices& devices;
    MeterSource* const meterSource;
    juce::PropertiesFile* const dawSettings;

    std::vector<LedMessage> pendingAudio;
    std::vector<LedMessage> takenAudio;
    McuMeterDecoder decoder;
    LedGrid dawGrid;
    DawPort dawPort{ devices, *this };

    // Fault state of the Launchpad output. A send failed: the device may be gone (set until a send
    // succeeds or the output is opened afresh). Gone: the device list lost it, nothing is sent.
    bool outputMayBeGone = false;
    bool outputGone = false;
    std::vector<LedMessage> dawQueue;
    LedFrame dawPicture{};
    juce::String lastOutputId;
    std::vector<LedMessage> takeoverBody;
    int takeoverCountdown = 0;
    int rateTicks = 0;
    int audioSent = 0;
    int dawSent = 0;
    bool isShutDown = false;

    // The transports' counts as last acted on: late cycles as repainted, dropped input as logged.
    MidiDevices::TransportCounts transportSeen;
    uint64_t lateCyclesLogged = 0;

    int ticksSinceTakeover = takeoverRepeatTicks;
    bool takeoverMayRepeat = false;

    // Reused every tick so that DAW mode allocates nothing while running.
    juce::MidiBuffer dawBuffer;

    DeviceListWatcher deviceListWatcher{ *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LaunchpadEngine)
};

} // namespace glim
