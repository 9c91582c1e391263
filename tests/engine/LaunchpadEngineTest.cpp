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

//==============================================================================
// Device faults: after a failed send, a vanished output or a lost port, the pads come back to
// the app's own picture.

namespace
{
const juce::String audioError (juce::CharPointer_UTF8 ("ERROR: MIDI send failed in audio mode \xe2\x80\x94 "
                                                       "device may have disconnected"));

/** The engine on a processor that meters a steady tone, the way the audio device drives it. */
struct AudioFaultFixture : public EngineFixture
{
    AudioFaultFixture()
    {
        processor.setRateAndBufferSizeDetails (44100.0, 512);
        processor.prepareToPlay (44100.0, 512);
    }

    /** Plays a few blocks of a steady level, then runs one tick. */
    void playAndTick (float level, int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;

            for (int block = 0; block < 2; ++block)
            {
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (c), level, 512);

                processor.processBlock (buffer, midi);
            }

            tick();
        }
    }

    int countLines (const juce::StringArray& lines, const juce::String& start)
    {
        return linesStartingWith (lines, start).size();
    }
};

struct FailurePosition : public AudioFaultFixture, public ::testing::WithParamInterface<int>
{
};
} // namespace

TEST_P (FailurePosition, DeviceShowsTheAppsPictureAgainUnderASteadyTone)
{
    connectLaunchpad();
    devices.failSend ("lp", GetParam());

    // The first repaint is 64 pads plus the layout select: the failure lands in its first,
    // middle or last batch, or in the steady running after it.
    playAndTick (0.5f, 12);

    EXPECT_EQ (countLines (log.take(), audioError), 1);
    EXPECT_EQ (devices.getPads ("lp"), processor.grid.current);
}

INSTANTIATE_TEST_SUITE_P (EngineFixture, FailurePosition, ::testing::Values (1, 2, 20, 21, 40, 50));

TEST_F (AudioFaultFixture, AnOutageLogsOneErrorAndASendThatWorksEndsIt)
{
    // Rising levels: the meter follows at once, so every step sends.
    connectLaunchpad();
    playAndTick (0.02f, 8);
    log.take();

    devices.failSend ("lp", 1);
    playAndTick (0.3f, 8);
    EXPECT_EQ (countLines (log.take(), audioError), 1);
    EXPECT_EQ (devices.getPads ("lp"), processor.grid.current);

    // It worked again since: the next failure is a new outage.
    devices.failSend ("lp", 1);
    playAndTick (0.9f, 8);
    EXPECT_EQ (countLines (log.take(), audioError), 1);

    // A dead handle: once a send fails, every frame repaints and fails again. Still one line.
    devices.addOutput ("lp", "Launchpad S");
    playAndTick (0.0f, 40);
    EXPECT_EQ (countLines (log.take(), audioError), 1);
}

TEST_F (AudioFaultFixture, ChoosingAFailedOutputAgainReopensItAndTakesItOver)
{
    connectLaunchpad();
    playAndTick (0.5f, 8);

    // Plugged back under the same identifier: the old handle is dead.
    devices.addOutput ("lp", "Launchpad S");
    playAndTick (0.7f, 2);
    log.take();

    devices.setLaunchpadOutput ("lp");
    EXPECT_EQ (log.take(),
               juce::StringArray (juce::CharPointer_UTF8 ("Launchpad output reopened \xe2\x86\x92 takeover "
                                                          "triggered (id: lp)"),
                                  "Launchpad takeover: reset sent, body deferred (17 msgs)"));
    playAndTick (0.7f, 12);
    EXPECT_EQ (devices.getPads ("lp"), processor.grid.current);
    const auto received = devices.getReceived ("lp");
    ASSERT_FALSE (received.empty()) << "the returned device was never sent to";
    EXPECT_TRUE (received.front().isController() && received.front().getControllerValue() == 0)
        << "the takeover starts with a reset";

    // Chosen again while it works: nothing happens.
    log.take();
    const auto before = devices.getReceived ("lp").size();
    devices.setLaunchpadOutput ("lp");
    tick (3);
    EXPECT_EQ (log.take().joinIntoString ("\n"), "");
    EXPECT_EQ (devices.getReceived ("lp").size(), before);
}

TEST_F (EngineFixture, AFailedDawSendRepaintsEveryPad)
{
    connectLaunchpad();
    devices.addInput ("in", "loopMIDI Port");
    settings.setValue ("mcuPortName", "loopMIDI Port");
    setMode (1);
    tick (4);
    devices.deliver ("in", juce::MidiMessage::channelPressureChange (1, 0x1C));
    devices.deliver ("in", juce::MidiMessage::channelPressureChange (1, 0x2C));
    devices.failSend ("lp", 2);
    tick();

    // The meter of strip 1 holds still: only a full repaint brings it to the device.
    for (int i = 0; i < 6; ++i)
    {
        devices.deliver ("in", juce::MidiMessage::channelPressureChange (1, 0x1C));
        devices.deliver ("in", juce::MidiMessage::channelPressureChange (1, 0x2C));
        tick();
    }

    EXPECT_EQ (devices.getPads ("lp"), engine.getDawPicture());
}

struct BodyFailure
{
    int failingSend; // 1 is the reset, 2 the first body message
    int bodySent;
};

struct TakeoverBodyFailure : public EngineFixture, public ::testing::WithParamInterface<BodyFailure>
{
};

TEST_P (TakeoverBodyFailure, LogSaysHowManyBodyMessagesWentOut)
{
    devices.addOutput ("lp", "Launchpad S");
    devices.failSend ("lp", GetParam().failingSend);
    devices.setLaunchpadOutput ("lp");
    log.take();
    tick (LaunchpadEngine::takeoverDelayTicks);

    EXPECT_EQ (log.take(), juce::StringArray ("WARNING: MIDI send failed in deferred takeover body",
                                              "Launchpad takeover: body failed after "
                                                  + juce::String (GetParam().bodySent) + " of 17 msgs"));
    EXPECT_EQ ((int) devices.getReceived ("lp").size(), 1 + GetParam().bodySent);
}

INSTANTIATE_TEST_SUITE_P (EngineFixture, TakeoverBodyFailure,
                          ::testing::Values (BodyFailure{ 2, 0 }, BodyFailure{ 3, 1 }, BodyFailure{ 18, 16 }),
                          [] (const auto& test) { return "send" + std::to_string (test.param.failingSend); });

TEST_F (EngineFixture, NothingIsSentToAnyDeviceAfterShutdown)
{
    connectLaunchpad();
    engine.shutdown();
    log.take();

    devices.addOutput ("b", "Launchpad");
    devices.setLaunchpadOutput ("b");
    queueFromAudio (10);
    tick (5);
    devices.setLaunchpadOutput ("lp");
    tick (5);

    EXPECT_TRUE (devices.getReceived ("b").empty());
    EXPECT_EQ (devices.getReceived ("lp").back().getControllerValue(), 0);
    EXPECT_EQ (receivedSinceLastCall().size(), 1u) << "only the shut-down's reset";
    EXPECT_TRUE (log.take().isEmpty());
}
