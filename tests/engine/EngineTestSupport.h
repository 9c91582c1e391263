#pragma once

// Shared by the engine's tests: the engine on simulated devices and a fake meter source, with a
// time that moves only when a test moves it.

#include "engine/LaunchpadEngine.h"
#include "testing/LogCapture.h"
#include "testing/SimulatedMidiDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace glim::testing_support
{
inline juce::PropertiesFile::Options inMemory()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Lumigrid";
    options.filenameSuffix = ".mcu";
    options.doNotSave = true;
    return options;
}

inline juce::StringArray linesStartingWith (const juce::StringArray& lines, const juce::String& start)
{
    juce::StringArray result;
    for (const auto& line : lines)
        if (line.startsWith (start))
            result.add (line);
    return result;
}

/** The meter side of the engine, as the processor plays it: a queue, a pause flag and choices. */
struct FakeMeterSource : public glim::MeterSource
{
    void takeOutgoing (std::vector<LedMessage>& into) override
    {
        into.clear();
        std::swap (into, outgoing);
    }
    bool hasOutgoing() const override
    {
        if (beforeLooking)
            beforeLooking();

        return ! outgoing.empty();
    }
    void setSuspended (bool shouldBeSuspended) override { suspended = shouldBeSuspended; }
    void requestFullRepaint() override { ++fullRepaints; }
    bool isDawModeChosen() const override { return dawMode; }
    int getOrientation() const override { return orientation; }

    std::vector<LedMessage> outgoing;
    std::function<void()> beforeLooking; // the audio thread's moment to queue
    bool suspended = false;
    int fullRepaints = 0;
    bool dawMode = false;
    int orientation = 0;
};

struct EngineFixture : public ::testing::Test
{
    LogCapture log;
    glim::SimulatedMidiDevices devices;
    FakeMeterSource processor;
    juce::PropertiesFile settings{ juce::File(), inMemory() };
    double now = 1000.0;
    LaunchpadEngine engine{ devices, &processor, &settings, [this] { return now; } };
    size_t seen = 0;

    EngineFixture() { devices.addChangeListener (&engine); }
    ~EngineFixture() override { devices.removeChangeListener (&engine); }

    void tick (int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            now += 8.0;
            engine.tick();
        }
    }

    /** A Launchpad on output "lp", chosen, with its takeover done and forgotten. */
    void connectLaunchpad()
    {
        devices.addOutput ("lp", "Launchpad S");
        devices.setLaunchpadOutput ("lp");
        tick (LaunchpadEngine::takeoverDelayTicks);
        receivedSinceLastCall();
        log.take();
    }

    /** As the audio thread does: messages 90 nn 3C for nn = first, first + 1, ... */
    void queueFromAudio (int count, int first = 0)
    {
        for (int i = 0; i < count; ++i)
            processor.outgoing.push_back (LedMessage::fromBytes (0x90, (uint8_t) (first + i), 0x3C));
    }

    std::vector<juce::MidiMessage> receivedSinceLastCall()
    {
        const auto all = devices.getReceived ("lp");
        std::vector<juce::MidiMessage> result (all.begin() + (std::ptrdiff_t) std::min (seen, all.size()),
                                               all.end());
        seen = all.size();
        return result;
    }

    void setMode (int mode) { processor.dawMode = mode == 1; }

    /** Chooses DAW Meter mode on the port of that name, then lets the ticks pass. */
    void enterDawMode (const juce::String& portName, int ticks = 1)
    {
        settings.setValue ("mcuPortName", portName);
        setMode (1);
        tick (ticks);
    }

    size_t processorQueueSize() { return processor.outgoing.size(); }
};
} // namespace glim::testing_support
