#pragma once

#include "launchpad/LedGrid.h"
#include "launchpad/LedMessage.h"
#include "launchpad/McuMeterDecoder.h"
#include "launchpad/MidiDevices.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace glim
{

class AppProcessor;

/**
    Everything that feeds the Launchpad, driven by the main window's 8 ms timer: the audio-mode
    backlog, the DAW-mode picture from the virtual MCU port, the takeover of a newly chosen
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

    /** processor and mcuSettings may be null: the steps that need them are skipped. The virtual
        port's input is opened with inputCallback, or with the engine itself when that is null. */
    LaunchpadEngine (MidiDevices& devices, AppProcessor* processor, juce::PropertiesFile* mcuSettings,
                     McuMeterDecoder::Clock clock = {}, juce::MidiInputCallback* inputCallback = nullptr);
    ~LaunchpadEngine() override;

    /** One tick of the 8 ms timer. */
    void timerCallback();

    /** A change of the devices: takes over a newly chosen Launchpad output. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** A message from the virtual port, on its MIDI thread. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Closes the virtual port and darkens the Launchpad; runs once. The owner stops the timer. */
    void shutdown();

    /** Resets the device at once and defers the rest of the takeover by two ticks. */
    void takeOver (MidiDevices::Output* output);

    void openMcuPort (const juce::String& name);
    void closeMcuPort();

    bool isDawMode() const noexcept { return mcuInput != nullptr; }
    bool hasShutDown() const noexcept { return isShutDown; }
    const juce::String& getOpenPortName() const noexcept { return openPortName; }
    size_t getPendingAudioSize() const noexcept { return pendingAudio.size(); }

private:
    void serviceAudioMode();
    void serviceMcuMode();
    void switchToAudioMode();
    void sendTakeoverBody();

    /** Sends at most messagesPerTick messages of the queue, oldest first, and counts them. */
    void sendPaced (MidiDevices::Output& output, std::vector<LedMessage>& queue, int& sentCount,
                    const char* modeName);
    float getRawParameter (const char* id) const;

    MidiDevices& devices;
    AppProcessor* const processor;
    juce::PropertiesFile* const mcuSettings;
    juce::MidiInputCallback& inputCallback;

    std::vector<LedMessage> pendingAudio;
    std::vector<LedMessage> takenAudio;
    McuMeterDecoder decoder;
    LedGrid mcuGrid;
    std::unique_ptr<MidiDevices::Input> mcuInput;
    std::unique_ptr<MidiDevices::Output> mcuOutput;
    juce::String openPortName;
    std::vector<LedMessage> mcuQueue;
    juce::String lastOutputId;
    std::vector<LedMessage> takeoverBody;
    int takeoverCountdown = 0;
    int rateTicks = 0;
    int audioSent = 0;
    int mcuSent = 0;
    bool isShutDown = false;

    // Reused every tick so that DAW mode allocates nothing while running.
    juce::MidiBuffer mcuBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LaunchpadEngine)
};

} // namespace glim
