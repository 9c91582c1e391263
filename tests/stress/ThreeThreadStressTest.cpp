// The three threads at once for a bounded time: an audio thread running processBlock with changing
// audio and parameters, a MIDI thread flooding the DAW port, and the message thread ticking the
// engine while it switches modes, chooses and unplugs devices and opens and closes the editor.
// GLIMMERBAR_STRESS_SECONDS sets the duration (default 3).
#include "core/ButterflyTrail.h"
#include "core/MeterLayout.h"
#include "editor/AppEditor.h"
#include "engine/LaunchpadEngine.h"
#include "processor/AppProcessor.h"
#include "testing/MessageDispatch.h"
#include "testing/SimulatedMidiDevices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <map>
#include <set>
#include <string>
#include <thread>

using namespace glim::testing_support;

using glim::AppProcessor;
using glim::LaunchpadEngine;
using glim::LedFrame;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int maxBlockSize = 2048;
constexpr int blockSizes[] = { 32, 64, 128, 256, 441, 512, 1024, maxBlockSize };

// Every message of a full repaint (64 pads, a reset and a layout select) several times over: the
// engine's backlog must never pile up beyond what a few frames can produce between two ticks.
constexpr size_t maxPendingMessages = 8 * 66;

double stressSeconds()
{
    if (const char* text = std::getenv ("GLIMMERBAR_STRESS_SECONDS"))
        if (const auto seconds = std::atof (text); seconds > 0.0)
            return seconds;

    return 3.0;
}

/** Every code a pad may show: off, the meter palette and the Butterfly trail's dimmed steps. */
std::set<uint8_t> validPadCodes()
{
    std::set<uint8_t> codes{ glim::LedColour::off };

    for (const auto colour : glim::LedColour::meterPalette)
        for (int d = 0; d < glim::LedColour::maxLevel; ++d)
            codes.insert (glim::ButterflyTrail::dim (colour, d));

    return codes;
}

/** Keeps the run's log out of the log file and the test output; counts the lines only. */
class CountingLogger : public juce::Logger
{
public:
    CountingLogger()
        : previous (juce::Logger::getCurrentLogger())
    {
        juce::Logger::setCurrentLogger (this);
    }

    ~CountingLogger() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override
    {
        ++lines;

        if (message.startsWith ("MCU_IN"))
            ++decodedMessages;
    }

    std::atomic<long> lines{ 0 };
    std::atomic<long> decodedMessages{ 0 };

private:
    juce::Logger* previous;
};

juce::PropertiesFile::Options inMemory()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Lumigrid";
    options.filenameSuffix = ".mcu";
    options.doNotSave = true;
    return options;
}

void setParameter (AppProcessor& processor, const char* id, float normalised)
{
    processor.parameters.getParameter (id)->setValueNotifyingHost (normalised);
}

/** A Mackie Control meter, record-arm or unrelated message, as a DAW and a noisy port send them. */
juce::MidiMessage randomDawMessage (std::mt19937& random)
{
    const auto pick = [&random] (int n) { return (int) (random() % (unsigned) n); };
    const auto channel = 1 + pick (16);

    switch (pick (8))
    {
        case 0:
        case 1:
        case 2:
            return juce::MidiMessage::channelPressureChange (1, pick (128)); // meters, overload
        case 3:
            return juce::MidiMessage::noteOn (1, pick (8), (juce::uint8) (pick (2) * 127)); // arm
        case 4:
            return juce::MidiMessage::noteOff (channel, pick (128));
        case 5:
            return juce::MidiMessage::controllerEvent (channel, pick (128), pick (128));
        case 6:
            return juce::MidiMessage::pitchWheel (channel, pick (16384));
        default:
        {
            const juce::uint8 data[] = { (juce::uint8) pick (128), (juce::uint8) pick (128), 0x7f };
            return juce::MidiMessage::createSysExMessage (data, pick (4));
        }
    }
}

struct StressRun
{
    CountingLogger logger;
    glim::SimulatedMidiDevices devices;
    juce::PropertiesFile settings{ juce::File(), inMemory() };
    AppProcessor processor;
    LaunchpadEngine engine{ devices, &processor, &settings };
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    std::atomic<bool> running{ true };
    std::atomic<long> blocks{ 0 };
    std::atomic<long> midiMessages{ 0 }; // sent, whether or not a port was open

    const juce::StringArray outputIds{ "lp-a", "lp-b", "lp-c" };
    const juce::StringArray inputIds{ "daw-a", "daw-b" };
    const juce::StringArray portNames{ "DAW A", "DAW B", "Launchpad S", "" };

    // Unplugged devices stay listed by the simulation; the run keeps its own account.
    std::map<juce::String, bool> plugged;

    StressRun()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
        processor.prepareToPlay (sampleRate, maxBlockSize);
        devices.addChangeListener (&engine);

        for (const auto& id : outputIds)
            togglePlugged (id);

        for (const auto& id : inputIds)
            togglePlugged (id);
        devices.setLaunchpadOutput (outputIds[0]);
    }

    ~StressRun()
    {
        editor.reset();
        devices.removeChangeListener (&engine);
    }

    /** Music-like audio at a real-time pace, with the style, orientation, boost and mono
        changing under it the way host automation changes them. */
    void audioThread()
    {
        std::mt19937 random (1);
        juce::AudioBuffer<float> buffer (2, maxBlockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;
        auto next = std::chrono::steady_clock::now();

        while (running.load())
        {
            const auto frames = blockSizes[random() % std::size (blockSizes)];
            const auto loudness = std::pow (10.0f, -(float) (random() % 60) / 20.0f) * 1.5f;
            buffer.setSize (2, frames, false, false, true);

            for (int i = 0; i < frames; ++i)
            {
                const auto noise = (float) (random() % 2001) / 1000.0f - 1.0f;
                const auto tone = (float) std::sin (phase);
                phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / sampleRate;
                buffer.setSample (0, i, loudness * (0.7f * tone + 0.3f * noise));
                buffer.setSample (1, i, loudness * (0.3f * tone - 0.7f * noise));
            }

            if (random() % 16 == 0)
            {
                const auto uniform = (float) (random() % 1001) / 1000.0f;

                switch (random() % 4)
                {
                    case 0:
                        setParameter (processor, glim::ParamIds::meterStyle, uniform);
                        break;
                    case 1:
                        setParameter (processor, glim::ParamIds::orientation, uniform);
                        break;
                    case 2:
                        setParameter (processor, glim::ParamIds::boostDb, uniform);
                        break;
                    default:
                        setParameter (processor, glim::ParamIds::monoSum, uniform < 0.5f ? 0.0f : 1.0f);
                }
            }

            processor.processBlock (buffer, midi);
            ++blocks;

            next += std::chrono::microseconds ((long) (1.0e6 * frames / sampleRate));
            std::this_thread::sleep_until (next);
        }
    }

    /** Floods both DAW inputs, plugged or not, with meters, arms and junk. */
    void midiThread()
    {
        std::mt19937 random (2);

        while (running.load())
        {
            // Delivery returns once the port's thread handled the message.
            devices.deliver (inputIds[(int) (midiMessages.load() % inputIds.size())],
                             randomDawMessage (random));
            // A breath now and then: on a small machine a spinning thread would starve the others.
            if (++midiMessages % 16 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    void togglePlugged (const juce::String& id)
    {
        auto& isPlugged = plugged[id];

        if (isPlugged)
            devices.unplug (id);
        else if (outputIds.contains (id))
            devices.addOutput (id, "Launchpad S");
        else
            devices.addInput (id, portNames[inputIds.indexOf (id)]);

        isPlugged = ! isPlugged;
    }

    void openEditor()
    {
        glim::EditorServices services;
        services.devices = &devices;
        services.settings = &settings;
        services.dawPicture = [this] { return engine.getDawPicture(); };
        editor = std::make_unique<glim::AppEditor> (processor, std::move (services));
    }

    /** One of the message thread's disturbances. */
    void disturb (std::mt19937& random)
    {
        const auto pick = [&random] (int n) { return (int) (random() % (unsigned) n); };

        // Weighted so that the DAW port is open much of the time: the flood must reach it.
        switch (pick (12))
        {
            case 0:
                setParameter (processor, glim::ParamIds::mode, pick (3) == 0 ? 0.0f : 1.0f);
                break;
            case 1:
                settings.setValue (LaunchpadEngine::dawPortNameKey, portNames[pick (portNames.size())]);
                break;
            case 2:
            {
                const auto choice = pick (outputIds.size() + 1);
                devices.setLaunchpadOutput (choice < outputIds.size() ? outputIds[choice] : juce::String());
                break;
            }
            case 3:
                togglePlugged (outputIds[pick (outputIds.size())]);
                break;
            case 4:
                togglePlugged (inputIds[pick (inputIds.size())]);
                break;
            case 5:
                for (const auto& id : inputIds)
                    if (! plugged[id])
                        togglePlugged (id);
                break;
            case 6:
                // The editor's reset path: closing the editor darkens the device.
                if (editor != nullptr)
                    editor.reset();
                else
                    openEditor();
                break;
            case 7:
                processor.requestReset();
                break;
            default: // the traffic runs undisturbed
                break;
        }
    }
};

/** The frame as eight rows of codes, for a readable failure. */
std::string rowsOf (const LedFrame& frame)
{
    std::string text;

    for (size_t i = 0; i < frame.size(); ++i)
        text += std::to_string ((int) frame[i]) + (i % 8 == 7 ? "\n" : " ");

    return text;
}

void expectValidPads (const LedFrame& pads, const std::set<uint8_t>& valid, const juce::String& id)
{
    for (size_t i = 0; i < pads.size(); ++i)
        ASSERT_TRUE (valid.count (pads[i]) == 1)
            << "pad " << i << " of " << id << " shows code " << (int) pads[i];
}
} // namespace

TEST (ThreeThreadStress, InvariantsHoldAndTheDeviceEndsShowingTheAppsPicture)
{
    const auto valid = validPadCodes();
    StressRun run;
    std::mt19937 random (3);

    std::thread audio ([&run] { run.audioThread(); });
    std::thread midi ([&run] { run.midiThread(); });

    const auto start = std::chrono::steady_clock::now();
    const auto duration = std::chrono::duration<double> (stressSeconds());
    size_t deepestQueue = 0;
    long ticks = 0;

    while (std::chrono::steady_clock::now() - start < duration && ! ::testing::Test::HasFatalFailure())
    {
        // The message loop runs too: the editor's timer and JUCE's parameter updates.
        dispatchWaitingMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        run.engine.tick();
        ++ticks;

        deepestQueue = std::max (deepestQueue, run.engine.getPendingAudioSize());
        ASSERT_LE (run.engine.getPendingAudioSize(), maxPendingMessages) << "after " << ticks << " ticks";

        if (ticks % 8 == 0)
            run.disturb (random);

        if (ticks % 64 == 0)
            for (const auto& id : run.outputIds)
                expectValidPads (run.devices.getPads (id), valid, id);
    }

    run.running.store (false);
    audio.join();
    midi.join();

    std::cout << "stress: " << ticks << " ticks, " << run.blocks.load() << " audio blocks, "
              << run.midiMessages.load() << " DAW messages (" << run.logger.decodedMessages.load()
              << " decoded), " << run.logger.lines.load() << " log lines, deepest audio queue "
              << deepestQueue << "\n";

    ASSERT_FALSE (::testing::Test::HasFatalFailure());
    EXPECT_GT (run.blocks.load(), 0);
    EXPECT_GT (run.logger.decodedMessages.load(), 0);

    // The traffic has stopped: back in audio mode on a freshly plugged Launchpad, one steady tone.
    run.editor.reset();
    setParameter (run.processor, glim::ParamIds::mode, (float) glim::MeterMode::audio);

    for (int i = 0; i < 4 && run.engine.isDawMode(); ++i)
        run.engine.tick();

    ASSERT_FALSE (run.engine.isDawMode());
    run.devices.addOutput ("lp-final", "Launchpad S");
    run.devices.setLaunchpadOutput ("lp-final");

    juce::AudioBuffer<float> buffer (2, maxBlockSize);
    juce::MidiBuffer midiBuffer;

    for (int block = 0; block < 3; ++block)
    {
        for (int i = 0; i < maxBlockSize; ++i)
        {
            buffer.setSample (0, i, 0.5f * (float) std::sin (0.05 * i));
            buffer.setSample (1, i, 0.25f * (float) std::sin (0.05 * i));
        }

        run.processor.processBlock (buffer, midiBuffer);
    }

    for (int i = 0;
         i < 200 && (i < LaunchpadEngine::takeoverDelayTicks + 2 || run.engine.getPendingAudioSize() > 0);
         ++i)
        run.engine.tick();

    ASSERT_EQ (run.engine.getPendingAudioSize(), 0u);

    LedFrame expected;
    const auto mono = run.processor.parameters.getRawParameterValue (glim::ParamIds::monoSum)->load() > 0.5f;
    glim::MeterLayout::render (expected, run.processor.getActiveStyle(), run.processor.getMeter(),
                               run.processor.getTrail(), run.processor.getActiveOrientation(), 2, mono);

    const auto pads = run.devices.getPads ("lp-final");
    expectValidPads (pads, valid, "lp-final");
    EXPECT_EQ (rowsOf (pads), rowsOf (expected))
        << "style " << run.processor.getActiveStyle() << ", orientation "
        << run.processor.getActiveOrientation() << ", mono " << mono;
}
