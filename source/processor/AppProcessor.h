#pragma once

#include "launchpad/LedGrid.h"
#include "launchpad/LedMessage.h"
#include "processor/ButterflyTrail.h"
#include "processor/MeterRenderer.h"
#include "launchpad/MidiDevices.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace glim
{

/** Parameter IDs and choice texts. */
namespace ParamIds
{
constexpr const char* mode = "mode";
constexpr const char* meterStyle = "meterStyle";
constexpr const char* monoSum = "monoSum";
constexpr const char* orientation = "orientation";
constexpr const char* boostDb = "boostDb";
constexpr const char* sensitivity = "sensitivity";
} // namespace ParamIds

/** Meter style indexes of the "meterStyle" parameter. */
namespace MeterStyle
{
constexpr int left = 0, center = 1, right = 2, wide = 3, butterfly = 4;
}

/**
    The audio processor: owns the parameters, the meter, the audio path's LED grid, the Butterfly
    trail and the queue of Launchpad messages that the main window drains.
*/
class AppProcessor : public juce::AudioProcessor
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
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Pushes parameter changes into the meter, the trail and boostDb. */
    void syncParameters();

    /** Hands every queued message to the caller; the processor keeps the caller's old storage. */
    void takeOutgoing (std::vector<LedMessage>& into);

    juce::AudioProcessorValueTreeState parameters;
    MeterRenderer meter;
    LedGrid grid;
    ButterflyTrail trail;
    int lastStyle = -1;
    int lastOrientation = -1;
    float boostDb = -1.0f;
    float lastBounce = -1.0f;
    juce::AudioDeviceManager* deviceManager = nullptr;
    MidiDevices* midiDevices = nullptr; // the MIDI device layer the editor's choosers use
    juce::PropertiesFile* appSettings = nullptr;
    std::function<void()> onOpenAudioSettings;
    std::atomic<bool> suspended{ false };
    std::atomic<bool> resendAll{ false };
    std::atomic<bool> resetRequested{ false };
    bool layoutSelectPending = true;
    std::mutex outgoingLock;
    std::vector<LedMessage> outgoing;
    std::array<uint8_t, 64> dawFrame{};

private:
    void appendToOutgoing (const juce::MidiBuffer& messages);
    void renderFrame (int measured, bool mono);

    // The block's message list, kept between blocks so that steady running allocates nothing.
    juce::MidiBuffer blockMessages;
    LedFrame trailFrame{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppProcessor)
};

} // namespace glim
