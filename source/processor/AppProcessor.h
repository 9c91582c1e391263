#pragma once

#include "core/ButterflyTrail.h"
#include "core/MidiMessageRing.h"
#include "core/LedGrid.h"
#include "core/LedMessage.h"
#include "core/MeterLayout.h"
#include "core/MeterRenderer.h"
#include "engine/MeterSource.h"
#include "core/WakeSignal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace glim
{

/** Parameter IDs. */
namespace ParamIds
{
constexpr const char* mode = "mode";
constexpr const char* meterStyle = "meterStyle";
constexpr const char* monoSum = "monoSum";
constexpr const char* orientation = "orientation";
constexpr const char* boostDb = "boostDb";
// The knob the window shows as "Bounce"; its id stays the one saved states have always used.
constexpr const char* bounce = "sensitivity";
} // namespace ParamIds

/** Choice indexes of the "mode" parameter. */
namespace MeterMode
{
constexpr int audio = 0, daw = 1;
}

/**
    The audio processor: owns the parameters, the meter, the audio path's LED grid, the Butterfly
    trail and the queue of Launchpad messages that the engine drains.

    processBlock runs on the audio thread; the MeterSource calls, the editor's reads and the
    state calls on the message thread. They meet only at the outgoing queue (a lock-free ring:
    the audio thread neither locks nor allocates, and never waits for the message thread), the
    request flags and the meter's and trail's atomics. A block whose messages do not fit in the
    ring drops them and asks for what they carried again (a full repaint, the reset), so the
    device ends up with the picture all the same.
*/
class AppProcessor : public juce::AudioProcessor,
                     public MeterSource,
                     private juce::AudioProcessorValueTreeState::Listener
{
public:
    AppProcessor();
    ~AppProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    /** The parameters in force, as an XML block. */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Loads a block written by getStateInformation. The block is checked before it is parsed
        (SavedXmlCheck) and ignored whole when it fails; otherwise each known parameter takes its
        saved value, a value that is not a finite number keeps the current one and a value out of
        range takes the nearest legal one. Unknown ids are dropped. Message thread. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** What the last setStateInformation found wrong ("" when nothing), for the log; clears it. */
    juce::String takeStateProblem();
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Bytes of messages the outgoing queue holds: far more than the message thread leaves
        waiting between two ticks, or a scenario between two of its ticks, and over a second of
        the busiest picture (every pad changing at every frame). */
    static constexpr size_t outgoingBytes = 32 * 1024;

    // MeterSource, message thread.
    void takeOutgoing (std::vector<LedMessage>& into) override;
    bool hasOutgoing() const override { return ! outgoing.isEmpty(); }
    void setSuspended (bool shouldBeSuspended) override;
    void requestFullRepaint() override;
    bool isDawModeChosen() const override;
    int getOrientation() const override;

    /** The next audio block darkens the Launchpad (the editor closing). Any thread. */
    void requestReset() noexcept { resetRequested.store (true); }

    bool isResetRequested() const noexcept { return resetRequested.load(); }
    bool isFullRepaintRequested() const noexcept { return resendAll.load(); }
    bool isSuspended() const noexcept { return suspended.load(); }

    /** Pushes parameter changes into the meter, the trail and the boost. Audio thread, or the
        message thread while no audio runs. */
    void syncParameters();

    /** Audio-thread state, read by tests while no audio runs. */
    int getActiveStyle() const noexcept { return lastStyle; }
    int getActiveOrientation() const noexcept { return lastOrientation; }
    float getBoostDb() const noexcept { return boostDb; }
    bool isLayoutSelectPending() const noexcept { return layoutSelectPending; }

    /** The picture the audio path last laid out for the Launchpad, in its orientation. */
    const LedFrame& getDevicePicture() const noexcept { return grid.current; }

    /** The meter and the trail: the audio thread writes them, the editor reads them. Tests may set
        levels and trail columns directly to show a known picture. */
    MeterRenderer& getMeter() noexcept { return meter; }
    const MeterRenderer& getMeter() const noexcept { return meter; }
    ButterflyTrail& getTrail() noexcept { return trail; }
    const ButterflyTrail& getTrail() const noexcept { return trail; }

    /** Fired when a block changes the Launchpad picture and when a parameter changes: what wakes
        the idle engine and editor. */
    WakeSignal& getWakeSignal() noexcept { return wakeSignal; }

    juce::AudioProcessorValueTreeState parameters;

private:
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    // The steps of processBlock, in order; audio thread. The boost and the mono sum change the
    // block only where the audio is measured, the first two channels.
    void applyBoost (juce::AudioBuffer<float>& buffer, int channels) noexcept;
    void mixToMono (juce::AudioBuffer<float>& buffer, int channels) noexcept;
    void measure (const juce::AudioBuffer<float>& buffer, int channels);

    /** Lays out the frame of the meter (and the trail) for the Launchpad and queues what changed,
        or the reset when one was asked for. */
    void compose (int numSamples, int channels, bool mono);

    /** Queues the block's messages; when they do not all fit, asks again for what they carried
        (a full repaint, and the reset if they held one). */
    void handOver (bool resets) noexcept;

    // Looked up once: the audio thread reads them every block.
    std::atomic<float>* modeValue = nullptr;
    std::atomic<float>* styleValue = nullptr;
    std::atomic<float>* monoValue = nullptr;
    std::atomic<float>* orientationValue = nullptr;
    std::atomic<float>* boostValue = nullptr;
    std::atomic<float>* bounceValue = nullptr;

    MeterRenderer meter;
    LedGrid grid;
    ButterflyTrail trail;

    // Audio thread only.
    int lastStyle = -1;
    int lastOrientation = -1;
    float boostDb = -1.0f;
    float lastBounce = -1.0f;
    bool layoutSelectPending = true;

    std::atomic<bool> suspended{ false };
    std::atomic<bool> resendAll{ false };
    std::atomic<bool> resetRequested{ false };

    MidiMessageRing outgoing{ outgoingBytes };

    WakeSignal wakeSignal;

    juce::String stateProblem;

    // The block's message list, kept between blocks so that steady running allocates nothing.
    juce::MidiBuffer blockMessages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppProcessor)
};

} // namespace glim
