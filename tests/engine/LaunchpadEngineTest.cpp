#include "engine/LaunchpadEngine.h"
#include "testing/LogCapture.h"
#include "testing/SimulatedMidiDevices.h"

#include <gtest/gtest.h>

using glim::LaunchpadEngine;
using glim::LedMessage;

namespace
{
juce::PropertiesFile::Options inMemory()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Lumigrid";
    options.filenameSuffix = ".mcu";
    options.doNotSave = true;
    return options;
}

juce::StringArray linesStartingWith (const juce::StringArray& lines, const juce::String& start)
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
    void setSuspended (bool shouldBeSuspended) override { suspended = shouldBeSuspended; }
    void requestFullRepaint() override { ++fullRepaints; }
    bool isDawModeChosen() const override { return dawMode; }
    int getOrientation() const override { return orientation; }

    std::vector<LedMessage> outgoing;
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
            engine.timerCallback();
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

    size_t processorQueueSize() { return processor.outgoing.size(); }
};
} // namespace

TEST_F (EngineFixture, AudioBacklogGoesOutTwentyPerTickInQueueOrder)
{
    connectLaunchpad();
    queueFromAudio (45);

    std::vector<int> perTick, notes;
    for (int i = 0; i < 4; ++i)
    {
        tick();
        const auto sent = receivedSinceLastCall();
        perTick.push_back ((int) sent.size());
        for (const auto& message : sent)
            notes.push_back (message.getNoteNumber());
    }

    EXPECT_EQ (perTick, std::vector<int> ({ 20, 20, 5, 0 }));
    ASSERT_EQ (notes.size(), 45u);
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ (notes[(size_t) i], i);
}

TEST_F (EngineFixture, WithoutAnOutputWhatTheProcessorQueuesIsDropped)
{
    queueFromAudio (30);
    tick();
    EXPECT_EQ (processorQueueSize(), 0u);
    EXPECT_EQ (engine.getPendingAudioSize(), 0u);

    // A backlog left when the output goes away is dropped too, not sent to the next device.
    connectLaunchpad();
    queueFromAudio (45);
    tick();
    devices.setLaunchpadOutput ({});
    tick();
    EXPECT_EQ (engine.getPendingAudioSize(), 0u);

    devices.setLaunchpadOutput ("lp");
    tick (LaunchpadEngine::takeoverDelayTicks + 1);
    EXPECT_EQ (receivedSinceLastCall().size(), 20u + 1u + 17u) << "20 sent before, then only the takeover";
}

TEST_F (EngineFixture, RateLineComesEvery120CountedTicksAndTakeoverTicksDoNotCount)
{
    connectLaunchpad();
    tick (118);
    queueFromAudio (45);
    tick();
    EXPECT_TRUE (linesStartingWith (log.take(), "RATE").isEmpty());

    // Written before the tick sends, so the backlog of the 119th tick shows.
    tick();
    EXPECT_EQ (linesStartingWith (log.take(), "RATE"),
               juce::StringArray ("RATE audio=20 mcu=0 mcu_queue=0 audio_queue=25"));

    devices.addOutput ("lp2", "Launchpad");
    devices.setLaunchpadOutput ("lp2");
    tick (121);
    EXPECT_TRUE (linesStartingWith (log.take(), "RATE").isEmpty());
    tick();
    EXPECT_EQ (linesStartingWith (log.take(), "RATE"),
               juce::StringArray ("RATE audio=25 mcu=0 mcu_queue=0 audio_queue=0"));
}

TEST_F (EngineFixture, FailedAudioSendReportsTheQueueDepthAndDropsTheBacklog)
{
    connectLaunchpad();
    queueFromAudio (45);
    devices.failSend ("lp", 3);

    tick();
    EXPECT_EQ (receivedSinceLastCall().size(), 2u);
    EXPECT_EQ (log.take(), juce::StringArray (
                               juce::CharPointer_UTF8 ("ERROR: MIDI send failed in audio mode \xe2\x80\x94 "
                                                       "device may have disconnected (queue depth: 45)")));
    EXPECT_EQ (engine.getPendingAudioSize(), 0u);

    tick();
    EXPECT_TRUE (receivedSinceLastCall().empty());
}

TEST_F (EngineFixture, ShutdownRunsOnceClosesThePortAndLeavesTheDeviceDark)
{
    connectLaunchpad();
    devices.addInput ("in", "loopMIDI Port");
    settings.setValue ("mcuPortName", "loopMIDI Port");
    setMode (1);
    tick();
    ASSERT_TRUE (engine.isDawMode());
    ASSERT_TRUE (processor.suspended);
    log.take();

    engine.shutdown();
    EXPECT_EQ (log.take(), juce::StringArray ("MCU port closed: loopMIDI Port"));
    EXPECT_FALSE (processor.suspended);
    const auto all = devices.getReceived ("lp");
    ASSERT_FALSE (all.empty());
    EXPECT_EQ (juce::String::toHexString (all.back().getRawData(), all.back().getRawDataSize()), "b0 00 00");

    engine.shutdown();
    EXPECT_TRUE (log.take().isEmpty());
    EXPECT_EQ (devices.getReceived ("lp").size(), all.size());
}

TEST_F (EngineFixture, PortMessagesReachTheDawPictureUntilThePortCloses)
{
    devices.addInput ("in", "loopMIDI Port");
    settings.setValue ("mcuPortName", "loopMIDI Port");
    setMode (1);
    tick();
    ASSERT_TRUE (engine.isDawMode());

    auto litPads = [this]
    {
        const auto& picture = engine.getDawPicture();
        return std::count_if (picture.begin(), picture.end(),
                              [] (uint8_t code) { return glim::LedColour::isLit (code); });
    };

    // Strip 1 at level 12 (channel pressure 0x0C), delivered on the input's own thread.
    devices.deliver ("in", juce::MidiMessage::channelPressureChange (1, 0x0C));
    tick();
    EXPECT_EQ (litPads(), 8);

    engine.closeMcuPort();
    devices.deliver ("in", juce::MidiMessage::channelPressureChange (1, 0x1C));
    tick();
    EXPECT_EQ (litPads(), 8) << "a closed port delivers nothing";
}

TEST_F (EngineFixture, WithoutProcessorOnlyTheTakeoverRuns)
{
    devices.removeChangeListener (&engine);
    LaunchpadEngine bare{ devices, nullptr, nullptr, [this] { return now; } };
    devices.addChangeListener (&bare);
    queueFromAudio (5);

    devices.addOutput ("lp", "Launchpad S");
    devices.setLaunchpadOutput ("lp");
    for (int i = 0; i < 10; ++i)
        bare.timerCallback();

    EXPECT_EQ (receivedSinceLastCall().size(), 18u);
    EXPECT_EQ (processorQueueSize(), 5u) << "the queue belongs to a processor the engine does not know";
    devices.removeChangeListener (&bare);
}

TEST_F (EngineFixture, OpeningAPortClosesTheOpenOneFirstAndAnEmptyNameOnlyCloses)
{
    devices.addInput ("a", "Port A");
    devices.addInput ("b", "Port B");
    const auto note =
        juce::String (juce::CharPointer_UTF8 ("NOTE: Launchpad MIDI input not yet opened \xe2\x80\x94 bank "
                                              "switching requires opening the Launchpad as "
                                              "both input and output."));

    engine.openMcuPort ("Port A");
    engine.openMcuPort ("Port B");
    EXPECT_EQ (log.take(), juce::StringArray ("MCU port closed: (none)", "MCU input opened: Port A", note,
                                              "MCU port closed: Port A", "MCU input opened: Port B", note));
    EXPECT_EQ (engine.getOpenPortName(), "Port B");
    EXPECT_TRUE (processor.suspended);

    engine.openMcuPort ({});
    EXPECT_EQ (log.take(), juce::StringArray ("MCU port closed: Port B"));
    EXPECT_FALSE (engine.isDawMode());
    EXPECT_FALSE (processor.suspended);
}
