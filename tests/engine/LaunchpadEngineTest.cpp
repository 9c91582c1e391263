/*
 * Tests the engine that drives a Launchpad, through the shared fixture: a simulated device list, a
 * fake meter whose queue plays the audio thread's part, and a clock that moves 8 per tick. The
 * audio-mode tests check how queued pad messages leave in batches. They also check how a device
 * change starts a takeover, which is a reset followed by a deferred body of 17 messages. Send
 * failures, vanished outputs and late transport cycles must all bring back the full picture. The
 * DAW-mode tests open a named port, feed it channel pressure and compare the engine's picture with
 * the device's pads; rate lines, idle checks and shutdown are covered too.
 */
#include "EngineTestSupport.h"

#include "engine/LaunchpadEngine.h"
#include "devices/CombinedMidiDevices.h"
#include "testing/LogCapture.h"
#include "testing/SimulatedMidiDevices.h"

#include <gtest/gtest.h>

using namespace glim::testing_support;

using glim::LaunchpadEngine;
using glim::LedMessage;

// Forty-five messages at twenty per tick leave as 20, 20 and 5, and the fourth tick finds nothing
// left to send.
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

    // The notes arrive as 0 to 44 in order, so each batch is taken from the front of the queue.
    EXPECT_EQ (perTick, std::vector<int> ({ 20, 20, 5, 0 }));
    ASSERT_EQ (notes.size(), 45u);
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ (notes[(size_t) i], i);
}

TEST_F (EngineFixture, WithoutAnOutputWhatTheProcessorQueuesIsDropped)
{
    // With no output chosen, the tick still empties the meter's queue and keeps no backlog of its
    // own.
    queueFromAudio (30);
    tick();
    EXPECT_EQ (processorQueueSize(), 0u);
    EXPECT_EQ (engine.getPendingAudioSize(), 0u);

    // A backlog left when the output goes away is dropped too, not sent to the next device.
    connectLaunchpad();
    queueFromAudio (45);
    tick();
    // The tick before this sent 20 and left 25 pending; with the output cleared, the next tick
    // discards those 25.
    devices.setLaunchpadOutput ({});
    tick();
    EXPECT_EQ (engine.getPendingAudioSize(), 0u);

    devices.setLaunchpadOutput ("lp");
    // One tick more than the takeover delay lets the deferred body go out.
    tick (LaunchpadEngine::takeoverDelayTicks + 1);
    // seen last moved inside connectLaunchpad, so this count also holds the 20 sent before the
    // output was cleared; the 25 dropped never appear.
    EXPECT_EQ (receivedSinceLastCall().size(), 20u + 1u + 17u) << "20 sent before, then only the takeover";
}

TEST_F (EngineFixture, RateLineComesEvery120CountedTicksAndTakeoverTicksDoNotCount)
{
    connectLaunchpad();
    // The takeover ticks in connectLaunchpad are not counted, so these 118 plus the next tick make
    // the 119th counted tick.
    tick (118);
    queueFromAudio (45);
    tick();
    EXPECT_TRUE (linesStartingWith (log.take(), "RATE").isEmpty());

    // Written before the tick sends, so the backlog of the 119th tick shows.
    tick();
    // On the 120th counted tick the line reports the 20 sent by the 119th and the 25 still
    // pending; this tick then sends 20 of them.
    EXPECT_EQ (linesStartingWith (log.take(), "RATE"),
               juce::StringArray ("RATE audio=20 mcu=0 mcu_queue=0 audio_queue=25"));

    // Choosing a new output starts a takeover whose ticks again do not count, so 121 further ticks
    // pass without a line.
    devices.addOutput ("lp2", "Launchpad");
    devices.setLaunchpadOutput ("lp2");
    tick (121);
    EXPECT_TRUE (linesStartingWith (log.take(), "RATE").isEmpty());
    tick();
    // audio=25 is the 20 sent by the tick that wrote the first line plus the 5 that were left
    // after it.
    EXPECT_EQ (linesStartingWith (log.take(), "RATE"),
               juce::StringArray ("RATE audio=25 mcu=0 mcu_queue=0 audio_queue=0"));
}

TEST_F (EngineFixture, FailedAudioSendReportsTheQueueDepthAndDropsTheBacklog)
{
    connectLaunchpad();
    queueFromAudio (45);
    // failSend makes the third send from here fail, so two messages arrive before it.
    devices.failSend ("lp", 3);

    tick();
    EXPECT_EQ (receivedSinceLastCall().size(), 2u);
    // The logged depth is the 45 taken this tick, counted before any of them were sent.
    EXPECT_EQ (log.take(), juce::StringArray (
                               juce::CharPointer_UTF8 ("ERROR: MIDI send failed in audio mode \xe2\x80\x94 "
                                                       "device may have disconnected (queue depth: 45)")));
    // The failure drops the rest of the backlog instead of retrying it on later ticks.
    EXPECT_EQ (engine.getPendingAudioSize(), 0u);

    tick();
    EXPECT_TRUE (receivedSinceLastCall().empty());
}

TEST_F (EngineFixture, ShutdownRunsOnceClosesThePortAndLeavesTheDeviceDark)
{
    connectLaunchpad();
    devices.addInput ("in", "loopMIDI Port");
    // Entering DAW mode suspends the meter, so the port's picture owns the pads.
    enterDawMode ("loopMIDI Port");
    ASSERT_TRUE (engine.isDawMode());
    ASSERT_TRUE (processor.suspended);
    log.take();

    // Shutdown closes the DAW port, releases the meter and ends with a reset on the output.
    engine.shutdown();
    EXPECT_EQ (log.take(), juce::StringArray ("MCU port closed: loopMIDI Port"));
    EXPECT_FALSE (processor.suspended);
    const auto all = devices.getReceived ("lp");
    ASSERT_FALSE (all.empty());
    // b0 00 00 is controller 0 set to 0 on channel 1, the reset that leaves the pads dark.
    EXPECT_EQ (juce::String::toHexString (all.back().getRawData(), all.back().getRawDataSize()), "b0 00 00");

    // A second shutdown writes no line and sends nothing.
    engine.shutdown();
    EXPECT_TRUE (log.take().isEmpty());
    EXPECT_EQ (devices.getReceived ("lp").size(), all.size());
}

TEST_F (EngineFixture, PortMessagesReachTheDawPictureUntilThePortCloses)
{
    devices.addInput ("in", "loopMIDI Port");
    enterDawMode ("loopMIDI Port");
    ASSERT_TRUE (engine.isDawMode());

    // Counts the pads of the engine's DAW picture whose colour code LedColour::isLit accepts.
    auto litPads = [this]
    {
        const auto& picture = engine.getDawPicture();
        return std::count_if (picture.begin(), picture.end(),
                              [] (uint8_t code) { return glim::LedColour::isLit (code); });
    };

    // Strip 1 at level 12 (channel pressure 0x0C), delivered on the input's own thread.
    devices.deliver ("in", juce::MidiMessage::channelPressureChange (1, 0x0C));
    // The tick applies the delivered message; level 12 on strip 1 lights eight pads.
    tick();
    EXPECT_EQ (litPads(), 8);

    engine.closeDawPort();
    // After closeDawPort, a higher level on the same strip changes nothing, so the picture still
    // shows eight.
    devices.deliver ("in", juce::MidiMessage::channelPressureChange (1, 0x1C));
    tick();
    EXPECT_EQ (litPads(), 8) << "a closed port delivers nothing";
}

TEST_F (EngineFixture, WithoutProcessorOnlyTheTakeoverRuns)
{
    // The fixture's engine stops listening, so only the bare engine reacts to the device changes.
    devices.removeChangeListener (&engine);
    // With a null meter and null settings the engine still runs takeovers but has no queue to
    // read.
    LaunchpadEngine bare{ devices, nullptr, nullptr, [this] { return now; } };
    devices.addChangeListener (&bare);
    queueFromAudio (5);

    devices.addOutput ("lp", "Launchpad S");
    devices.setLaunchpadOutput ("lp");
    // Ten ticks cover the takeover delay, so the reset and its body both arrive.
    for (int i = 0; i < 10; ++i)
        bare.tick();

    // 18 is the reset plus the 17 body messages; seen is still 0 here.
    EXPECT_EQ (receivedSinceLastCall().size(), 18u);
    EXPECT_EQ (processorQueueSize(), 5u) << "the queue belongs to a processor the engine does not know";
    devices.removeChangeListener (&bare);
}

TEST_F (EngineFixture, OpeningAPortClosesTheOpenOneFirstAndAnEmptyNameOnlyCloses)
{
    devices.addInput ("a", "Port A");
    devices.addInput ("b", "Port B");
    // The line logged after each opened port while no Launchpad input is open.
    const auto note =
        juce::String (juce::CharPointer_UTF8 ("NOTE: Launchpad MIDI input not yet opened \xe2\x80\x94 bank "
                                              "switching requires opening the Launchpad as "
                                              "both input and output."));

    // Opening logs a close first, even when nothing is open, and then names it (none).
    engine.openDawPort ("Port A");
    engine.openDawPort ("Port B");
    EXPECT_EQ (log.take(), juce::StringArray ("MCU port closed: (none)", "MCU input opened: Port A", note,
                                              "MCU port closed: Port A", "MCU input opened: Port B", note));
    EXPECT_EQ (engine.getOpenPortName(), "Port B");
    EXPECT_TRUE (processor.suspended);

    // An empty name closes Port B, leaves DAW mode and releases the meter without opening
    // anything.
    engine.openDawPort ({});
    EXPECT_EQ (log.take(), juce::StringArray ("MCU port closed: Port B"));
    EXPECT_FALSE (engine.isDawMode());
    EXPECT_FALSE (processor.suspended);
}

//==============================================================================
// Device faults: after a failed send, a vanished output or a lost port, the pads come back to
// the app's own picture.

namespace
{
// The start of the audio-mode failure line; countLines matches every line that begins with it,
// whatever queue depth follows.
const juce::String audioError (juce::CharPointer_UTF8 ("ERROR: MIDI send failed in audio mode \xe2\x80\x94 "
                                                       "device may have disconnected"));

/** The engine on a meter that keeps its picture in an LedGrid, as the processor does: each frame
    queues the pads that changed since the last, and a full repaint forgets what was sent. */
struct AudioFaultFixture : public EngineFixture
{
    // The meter's picture; its current pads are what the device should end up showing.
    glim::LedGrid meter;
    // How many of the processor's full-repaint requests the grid has applied; a difference at the
    // next frame means a request is pending.
    int repaintsServed = 0;

    /** One frame with the bottom `litRows` rows lit green, then one tick; `ticks` times. */
    void frameAndTick (int litRows, int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
        {
            // A request since the last frame invalidates the grid, so this frame's diff carries
            // all 64 pads instead of only the changed ones.
            if (processor.fullRepaints != repaintsServed)
            {
                repaintsServed = processor.fullRepaints;
                meter.invalidate();
            }

            std::array<uint8_t, 8> lit;
            lit.fill (glim::LedColour::green);
            meter.clear();

            // With litRows 3 the loop writes rows 5, 6 and 7, the bottom three; 0 writes none and
            // leaves the frame dark.
            for (int row = 8 - litRows; row < 8; ++row)
                meter.writeRow (row, lit.data());

            juce::MidiBuffer frame;
            // diff fills the buffer with the pads that changed since the grid's last diff, and
            // these become the meter's queued messages.
            meter.diff (frame);

            for (const auto event : frame)
                processor.outgoing.push_back (LedMessage::fromEvent (event));

            // Each frame is queued before its tick, as the audio thread would queue between two
            // ticks.
            tick();
        }
    }

    int countLines (const juce::StringArray& lines, const juce::String& start)
    {
        return linesStartingWith (lines, start).size();
    }
};

// Runs the same test with the failure placed on different sends, given by the parameter.
struct FailurePosition : public AudioFaultFixture, public ::testing::WithParamInterface<int>
{
};
} // namespace

TEST_P (FailurePosition, DeviceShowsTheMetersPictureAgainUnderASteadySignal)
{
    connectLaunchpad();
    // The parameter picks which send from here fails, counting from the first pad message after
    // the takeover.
    devices.failSend ("lp", GetParam());

    // The first repaint is 64 pads, 20 a tick: the failure lands in its first, second or last
    // batch. Three lit rows are the last 24 pads.
    frameAndTick (3, 12);

    // Whichever send fails, exactly one error line is written, and the full repaint that follows
    // brings the device to the meter's picture.
    EXPECT_EQ (countLines (log.take(), audioError), 1);
    EXPECT_EQ (devices.getPads ("lp"), meter.current);
}

// With 64 pads at 20 a tick the batches are sends 1–20, 21–40, 41–60 and 61–64: 1 and 20 bound the
// first, 21 starts the second, 41 the third, and 64 is the last pad.
INSTANTIATE_TEST_SUITE_P (EngineFixture, FailurePosition, ::testing::Values (1, 20, 21, 41, 64));

TEST_F (AudioFaultFixture, AnOutageLogsOneErrorAndASendThatWorksEndsIt)
{
    connectLaunchpad();
    // Four frames with the bottom row lit settle the device before the faults start.
    frameAndTick (1, 4);
    log.take();

    // The third send fails, which starts an outage that logs one line however many frames follow.
    devices.failSend ("lp", 3);
    frameAndTick (3, 8);
    EXPECT_EQ (countLines (log.take(), audioError), 1);
    EXPECT_EQ (devices.getPads ("lp"), meter.current);

    // It worked again since: the next failure is a new outage.
    devices.failSend ("lp", 1);
    // Sends worked in between, so this failure is a new outage with its own line.
    frameAndTick (6, 8);
    EXPECT_EQ (countLines (log.take(), audioError), 1);
    EXPECT_EQ (devices.getPads ("lp"), meter.current);

    // Replaced in place, without the device list showing a gap (as when the system folds the two
    // notifications into one): the handle is dead, every frame's repaint fails. Still one line.
    devices.addOutput ("lp", "Launchpad S");
    frameAndTick (2, 20);
    EXPECT_EQ (countLines (log.take(), audioError), 1);
}

TEST_F (AudioFaultFixture, ChoosingAFailedOutputAgainReopensItAndTakesItOver)
{
    connectLaunchpad();
    frameAndTick (2, 6);
    devices.failSend ("lp", 1);
    // The first send of this frame fails, so the output is chosen again below after a fault.
    frameAndTick (4, 1);
    receivedSinceLastCall();
    // Clears what was received and logged so far, so the checks below see only what choosing again
    // causes.
    log.take();

    // Choosing the failed output again reopens it at once and sends the reset right away; the body
    // waits for the delay.
    devices.setLaunchpadOutput ("lp");
    EXPECT_EQ (log.take(),
               juce::StringArray (juce::CharPointer_UTF8 ("Launchpad output reopened \xe2\x86\x92 takeover "
                                                          "triggered (id: lp)"),
                                  "Launchpad takeover: reset sent, body deferred (17 msgs)"));
    const auto afterChoice = receivedSinceLastCall();
    ASSERT_EQ (afterChoice.size(), 1u);
    EXPECT_TRUE (afterChoice.front().isController() && afterChoice.front().getControllerValue() == 0)
        << "the takeover starts with a reset";

    // Eight frames cover the takeover delay and a full repaint in batches of 20.
    frameAndTick (4, 8);
    EXPECT_EQ (devices.getPads ("lp"), meter.current);

    // Chosen again while it works: nothing happens.
    log.take();
    receivedSinceLastCall();
    // Choosing it again while sends work brings no line and no message.
    devices.setLaunchpadOutput ("lp");
    frameAndTick (4, 3);
    EXPECT_EQ (log.take().joinIntoString ("\n"), "");
    EXPECT_TRUE (receivedSinceLastCall().empty());
}

TEST_F (AudioFaultFixture, AVanishedOutputIsReleasedWithOneLineAndTakenOverWhenItReturns)
{
    connectLaunchpad();
    frameAndTick (3, 6);

    // The line appears without a tick, as soon as the device list changes.
    devices.unplug ("lp");
    EXPECT_EQ (log.take(), juce::StringArray ("Launchpad output gone: lp"));
    // Nine frames pass while the output is gone; the engine still empties the meter's queue, so
    // nothing piles up for the return.
    for (int rows : { 5, 1, 7 })
        frameAndTick (rows, 3);
    EXPECT_EQ (log.take().joinIntoString ("\n"), "") << "nothing is sent while it is gone";
    EXPECT_EQ (processor.outgoing.size(), 0u);

    // Back under its identifier, still chosen: a fresh, dark device.
    devices.addOutput ("lp", "Launchpad S");
    // The return alone, with no new choice, reopens the output and starts the takeover.
    EXPECT_EQ (log.take(),
               juce::StringArray (juce::CharPointer_UTF8 ("Launchpad output reopened \xe2\x86\x92 takeover "
                                                          "triggered (id: lp)"),
                                  "Launchpad takeover: reset sent, body deferred (17 msgs)"));
    frameAndTick (7, 8);
    EXPECT_EQ (devices.getPads ("lp"), meter.current);
    // The returned device's list starts empty: 1 reset, 17 body messages and 64 pads of one full
    // repaint make 82, with no frames left over from the outage.
    EXPECT_EQ (devices.getReceived ("lp").size(), 1u + 17u + 64u) << "reset, body, one full repaint";
}

TEST_F (AudioFaultFixture, ChoosingAVanishedOutputAgainWaitsForItToReturn)
{
    connectLaunchpad();
    frameAndTick (3, 6);
    devices.unplug ("lp");
    log.take();

    // Choosing the vanished output and sending a change notification neither log nor send while it
    // is still absent.
    devices.setLaunchpadOutput ("lp");
    devices.sendChangeNotification();
    frameAndTick (5, 3);
    EXPECT_EQ (log.take().joinIntoString ("\n"), "") << "one line per outage, already written";

    devices.addOutput ("lp", "Launchpad S");
    // Its return is taken over as in the test above, and the pads end up matching the meter.
    frameAndTick (5, 8);
    EXPECT_EQ (devices.getPads ("lp"), meter.current);
}

TEST_F (EngineFixture, AVanishedDawPortIsClosedAndTheTickReopensItWhenItReturns)
{
    connectLaunchpad();
    devices.addInput ("in", "loopMIDI Port");
    devices.addOutput ("out", "loopMIDI Port");
    enterDawMode ("loopMIDI Port");
    ASSERT_TRUE (engine.isDawMode());
    log.take();

    devices.unplug ("in");
    // Unplugging both ports of that name closes the DAW port, leaves DAW mode and gives the pads
    // back to the meter.
    devices.unplug ("out");
    EXPECT_EQ (log.take(), juce::StringArray ("MCU port closed: loopMIDI Port"));
    EXPECT_FALSE (engine.isDawMode());
    EXPECT_FALSE (processor.suspended) << "the meter takes the pads back while the port is away";

    // A tick does not reopen the port while it is absent.
    tick();
    EXPECT_FALSE (engine.isDawMode());

    devices.addInput ("in", "loopMIDI Port");
    // DAW mode is still chosen in the settings and on the meter, so with the input back the next
    // tick reopens the port.
    tick();
    ASSERT_TRUE (engine.isDawMode());
    devices.deliver ("in", juce::MidiMessage::channelPressureChange (1, 0x1C));
    tick();
    // A lit level makes the device picture differ from the picture of an empty grid.
    EXPECT_NE (engine.getDawDevicePicture(), glim::LedGrid().current) << "the reopened port's meters arrive";
    // Four more ticks let the picture reach the Launchpad.
    tick (4);
    EXPECT_EQ (devices.getPads ("lp"), engine.getDawDevicePicture());
}

TEST_F (EngineFixture, DeviceListChangesWithoutAFaultChangeNothing)
{
    connectLaunchpad();
    devices.addInput ("in", "loopMIDI Port");
    enterDawMode ("loopMIDI Port", 6);
    log.take();
    receivedSinceLastCall();

    devices.addOutput ("other", "Launchpad");
    devices.addInput ("other-in", "Keyboard");
    devices.unplug ("other");
    // An added and removed output and an added input, none of them the chosen Launchpad or the DAW
    // port, bring no line, no message and no change of mode.
    tick (3);

    EXPECT_EQ (log.take().joinIntoString ("\n"), "");
    EXPECT_TRUE (receivedSinceLastCall().empty());
    EXPECT_TRUE (engine.isDawMode());
}

TEST_F (EngineFixture, AFailedDawSendRepaintsEveryPad)
{
    connectLaunchpad();
    devices.addInput ("in", "loopMIDI Port");
    enterDawMode ("loopMIDI Port", 4);
    devices.deliver ("in", juce::MidiMessage::channelPressureChange (1, 0x1C));
    devices.deliver ("in", juce::MidiMessage::channelPressureChange (1, 0x2C));
    // The second send from here fails, during this tick's sends.
    devices.failSend ("lp", 2);
    tick();

    // The meter of strip 1 holds still: only a full repaint brings it to the device.
    for (int i = 0; i < 6; ++i)
    {
        devices.deliver ("in", juce::MidiMessage::channelPressureChange (1, 0x1C));
        devices.deliver ("in", juce::MidiMessage::channelPressureChange (1, 0x2C));
        // The same pair every tick ends each tick on the same level, so later diffs find nothing
        // changed.
        tick();
    }

    // Equality after six ticks shows that the failure led to a repaint of all 64 pads.
    EXPECT_EQ (devices.getPads ("lp"), engine.getDawDevicePicture());
}

// One takeover failure case: which send fails, and how many body messages went out before it.
struct BodyFailure
{
    int failingSend; // 1 is the reset, 2 the first body message
    // Always failingSend minus 2, since neither the reset nor the failed message counts as body
    // sent: 2 gives 0, 3 gives 1, 18 gives 16.
    int bodySent;
};

struct TakeoverBodyFailure : public EngineFixture, public ::testing::WithParamInterface<BodyFailure>
{
};

TEST_P (TakeoverBodyFailure, LogSaysHowManyBodyMessagesWentOut)
{
    devices.addOutput ("lp", "Launchpad S");
    devices.failSend ("lp", GetParam().failingSend);
    // The failure is armed before the output is chosen, so the count starts at the reset.
    devices.setLaunchpadOutput ("lp");
    log.take();
    // The delay lets the deferred body run into the failure.
    tick (LaunchpadEngine::takeoverDelayTicks);

    // The body stops at the failure instead of sending the rest, and the count it reached is
    // logged.
    EXPECT_EQ (log.take(), juce::StringArray ("WARNING: MIDI send failed in deferred takeover body",
                                              "Launchpad takeover: body failed after "
                                                  + juce::String (GetParam().bodySent) + " of 17 msgs"));
    // The device received the reset and the body messages that went out before the failure.
    EXPECT_EQ ((int) devices.getReceived ("lp").size(), 1 + GetParam().bodySent);
}

// The cases fail at the first, second and last of the 17 body messages; the name generator gives
// send2, send3 and send18.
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
    // After shutdown, choosing a new output, queuing audio and choosing lp again all send nothing.
    tick (5);

    EXPECT_TRUE (devices.getReceived ("b").empty());
    // The last message on lp is still the reset sent at shutdown, with controller value 0.
    EXPECT_EQ (devices.getReceived ("lp").back().getControllerValue(), 0);
    // seen moved inside connectLaunchpad, before the shutdown, so this count holds only that
    // reset.
    EXPECT_EQ (receivedSinceLastCall().size(), 1u) << "only the shut-down's reset";
    EXPECT_TRUE (log.take().isEmpty());
}

//==============================================================================
TEST_F (EngineFixture, IdleOnlyWhileTicksWouldDoNothingButCount)
{
    connectLaunchpad();
    EXPECT_TRUE (engine.isIdle()) << "a chosen device, nothing queued";

    queueFromAudio (45);
    // Messages waiting in the meter's queue make the engine busy before any tick.
    EXPECT_FALSE (engine.isIdle()) << "messages wait at the meter";
    tick();
    // 45 less 20 leaves 25.
    EXPECT_FALSE (engine.isIdle()) << "a backlog of 25";
    tick (2);
    // Two more ticks send 20 and then 5.
    EXPECT_TRUE (engine.isIdle()) << "the backlog sent";

    devices.addOutput ("lp2", "Launchpad S");
    // Choosing a new Launchpad starts a takeover, which keeps the engine busy until its delay has
    // passed.
    devices.setLaunchpadOutput ("lp2");
    EXPECT_FALSE (engine.isIdle()) << "a takeover under way";
    tick (LaunchpadEngine::takeoverDelayTicks);
    EXPECT_TRUE (engine.isIdle()) << "the takeover done";

    setMode (1);
    // Choosing DAW mode counts as busy even with no port open.
    EXPECT_FALSE (engine.isIdle()) << "DAW Meter mode chosen: the port is tried every tick";
    setMode (0);

    engine.shutdown();
    queueFromAudio (5);
    // After shutdown the meter's queue is ignored.
    EXPECT_TRUE (engine.isIdle()) << "nothing is sent after shut-down";
}

TEST_F (EngineFixture, IdleTicksPassedCountTowardsTheRateLineAsTicksDo)
{
    connectLaunchpad();
    tick (10);
    engine.passIdleTicks (100);
    // 120 counted ticks make one line: 10 ticked and 100 passed idle leave 10.
    EXPECT_EQ (engine.ticksUntilRateLine(), 10);
    tick (9);
    EXPECT_TRUE (linesStartingWith (log.take(), "RATE").isEmpty());
    tick();
    EXPECT_EQ (linesStartingWith (log.take(), "RATE").size(), 1);

    // However many ticks were skipped, the next tick writes one line and the count starts again.
    engine.passIdleTicks (5000);
    tick();
    EXPECT_EQ (linesStartingWith (log.take(), "RATE").size(), 1);
    // After the line the count starts again at ticksPerRateLine.
    EXPECT_EQ (engine.ticksUntilRateLine(), LaunchpadEngine::ticksPerRateLine);

    engine.passIdleTicks (-3);
    // A negative count is ignored.
    EXPECT_EQ (engine.ticksUntilRateLine(), LaunchpadEngine::ticksPerRateLine);
}

// The JACK layer announces a chosen port that came back asynchronously, and the app restores a
// saved output before its notification arrives: until then the engine has not taken the device
// over, and a pad message would reach it ahead of the reset.
TEST_F (EngineFixture, NothingReachesAnOutputBeforeItsChangeNotificationStartsTheTakeover)
{
    // With the fixture's engine not listening, choosing the output does not reach it.
    devices.removeChangeListener (&engine);
    devices.addOutput ("lp", "Launchpad S");
    devices.setLaunchpadOutput ("lp");
    queueFromAudio (5);
    tick (3);
    // Queued messages must not reach an output that has not been taken over yet.
    EXPECT_TRUE (receivedSinceLastCall().empty());

    devices.addChangeListener (&engine);
    // The late notification, delivered by hand, starts the takeover.
    engine.changeListenerCallback (nullptr);
    queueFromAudio (5);
    // One tick beyond the delay lets the body go out after the reset.
    tick (LaunchpadEngine::takeoverDelayTicks + 1);
    const auto received = receivedSinceLastCall();
    ASSERT_FALSE (received.empty());
    // The reset comes first, ahead of any queued pad message.
    EXPECT_TRUE (received.front().isController() && received.front().getControllerNumber() == 0
                 && received.front().getControllerValue() == 0)
        << "the first message is " << received.front().getDescription();
}

// A service started with a Launchpad named on its command line before the USB device is plugged
// in: the device appearing among the system's outputs is taken over like a chosen one.
TEST (LaunchpadEngineWithNamedOutput, LaunchpadNamedBeforeItIsPluggedInIsTakenOverWhenItAppears)
{
    // Sets the JACK server name before the client is built, made unique to this process by its id.
    setenv ("JACK_DEFAULT_SERVER", ("glimmerbar-absent-" + juce::String (getpid())).toRawUTF8(), 1);
    LogCapture log;
    glim::SimulatedMidiDevices system;
    glim::JackClient client ("Glimmerbar");
    glim::JackMidiDevices jack (client);
    glim::CombinedMidiDevices devices (system, jack, nullptr);
    FakeMeterSource processor;
    juce::PropertiesFile settings{ juce::File(), inMemory() };
    double now = 1000.0;
    LaunchpadEngine engine{ devices, &processor, &settings, [&now] { return now; } };
    devices.addChangeListener (&engine);
    // Unlike the fixture's tick, this one moves the clock after each tick.
    const auto tick = [&] (int count)
    {
        for (int i = 0; i < count; ++i, now += 8.0)
            engine.tick();
    };

    // The named Launchpad is not among the outputs yet, so it is awaited as a system output.
    ASSERT_EQ (devices.chooseLaunchpadOutputByName ("Launchpad S"),
               glim::CombinedMidiDevices::AwaitedLaunchpad::systemOutput);
    // The takeover starts with nothing present, and the ticks of its delay pass with no device.
    engine.takeOverChosenOutput();
    tick (LaunchpadEngine::takeoverDelayTicks);

    // The device appears under the awaited name, and the engine hears of it through the change
    // notification.
    system.addOutput ("usb-1", "Launchpad S");
    // A pad message queued before the takeover must not reach the device ahead of its reset.
    processor.outgoing.push_back (LedMessage::fromBytes (0x90, 0x00, 0x3C));
    tick (LaunchpadEngine::takeoverDelayTicks + 2);
    const auto received = system.getReceived ("usb-1");
    devices.removeChangeListener (&engine);

    ASSERT_FALSE (received.empty());
    EXPECT_TRUE (received.front().isController() && received.front().getControllerNumber() == 0
                 && received.front().getControllerValue() == 0)
        << "the first message is " << received.front().getDescription();
    // The takeover also asks the meter for a full repaint.
    EXPECT_GE (processor.fullRepaints, 1);
}

// A JACK graph that ran late may have lost messages after their send: the device's picture goes
// again whole, in either mode; the counts are logged with the rate line, only when they grew.
TEST_F (EngineFixture, LateTransportCyclesRepaintTheDeviceAndLostCountsAreLoggedWithTheRateLine)
{
    connectLaunchpad();
    // Waiting takeoverRepeatTicks puts the takeover past its repeat window, so a late cycle here
    // only repaints.
    tick (LaunchpadEngine::takeoverRepeatTicks);
    receivedSinceLastCall();
    log.take();
    const auto repaintsBefore = processor.fullRepaints;
    tick();
    // With no late cycle there is no repaint.
    EXPECT_EQ (processor.fullRepaints, repaintsBefore);

    devices.transportCounts.lateCycles = 2;
    // The late-cycle count growing from 0 to 2 requests one repaint.
    tick();
    EXPECT_EQ (processor.fullRepaints, repaintsBefore + 1);
    // The fake meter only counts the request, so nothing is sent in audio mode.
    EXPECT_TRUE (receivedSinceLastCall().empty()) << "long after the takeover, only the picture goes again";
    tick();
    EXPECT_EQ (processor.fullRepaints, repaintsBefore + 1) << "one repaint per change of the count";

    devices.transportCounts.droppedIncoming = 7;
    // A full period of ticks writes one rate line together with both counts gathered since the
    // last one.
    tick (LaunchpadEngine::ticksPerRateLine);
    const auto lines = log.take();
    ASSERT_EQ (linesStartingWith (lines, "RATE").size(), 1);
    EXPECT_TRUE (lines.contains ("MIDI transport ran late 2 times since the last RATE line; the Launchpad "
                                 "was repainted in full"));
    EXPECT_TRUE (lines.contains ("WARNING: 7 incoming MIDI messages dropped since the last RATE line (an "
                                 "input's buffer was full)"));
    // Unchanged counts add no lines in the next period.
    tick (LaunchpadEngine::ticksPerRateLine);
    EXPECT_EQ (linesStartingWith (log.take(), "RATE").size(), 1) << "nothing more without a change";

    // In DAW mode the picture the decoder renders goes again.
    devices.addInput ("in", "loopMIDI Port");
    enterDawMode ("loopMIDI Port");
    ASSERT_TRUE (engine.isDawMode());
    devices.deliver ("in", juce::MidiMessage::channelPressureChange (1, 0x0C));
    tick (3);
    receivedSinceLastCall();
    tick (3);
    // Once the DAW picture has reached the device, quiet ticks send nothing.
    ASSERT_TRUE (receivedSinceLastCall().empty());

    devices.transportCounts.lateCycles = 3;
    tick (5);
    // A rise in DAW mode resends the decoder's whole picture: 64 pads within 5 ticks.
    EXPECT_EQ (receivedSinceLastCall().size(), 64u);
}

// A DAW port named after a port that only receives MIDI cannot open until the devices change:
// the retries leave the lists alone until then, and the port opens once the DAW's sending port
// appears.
TEST_F (EngineFixture, DawPortOfTheWrongDirectionIsTriedAgainOnlyWhenTheDevicesChange)
{
    connectLaunchpad();
    devices.addOutput ("dawin", "Fake DAW:input");
    // Only an output carries this name, so there is no input to open and one warning is logged.
    enterDawMode ("Fake DAW:input");
    const auto warnings = linesStartingWith (log.take(), "WARNING: DAW port");
    ASSERT_EQ (warnings.size(), 1);

    const auto reads = devices.getListReads();
    // 125 ticks at 8 each move the clock by 1000; without a device change the retries never read
    // the lists.
    tick (125);
    EXPECT_EQ (devices.getListReads(), reads) << "a second of retries read the device lists";
    EXPECT_FALSE (engine.isDawMode());

    devices.addInput ("dawout", "Fake DAW:input");
    // An input of that name appears, and the change lets the next tick's retry open it.
    tick();
    EXPECT_TRUE (engine.isDawMode());
    EXPECT_TRUE (linesStartingWith (log.take(), "MCU input opened: Fake DAW:input").size() == 1);

    // Leaving the mode and coming back tries the name afresh.
    setMode (0);
    tick();
    devices.unplug ("dawout");
    setMode (1);
    tick();
    // Leaving DAW mode and returning with the input gone tries the name anew, and exactly one new
    // warning appears.
    EXPECT_EQ (linesStartingWith (log.take(), "WARNING: DAW port").size(), 1);
}

// The reset and the takeover may be lost with a late cycle that comes right after them (PipeWire
// carrying a new link under load): the takeover is repeated whole, once; later late cycles only
// repaint.
TEST_F (EngineFixture, LateTransportCycleRightAfterATakeoverRepeatsItOnce)
{
    connectLaunchpad();
    // A late cycle right after the takeover that connectLaunchpad finished.
    devices.transportCounts.lateCycles = 1;
    // Within these ticks the reset and the 17 body messages go out again, at least 18 messages.
    tick (LaunchpadEngine::takeoverDelayTicks + 1);
    auto received = receivedSinceLastCall();
    ASSERT_GE (received.size(), 18u);
    EXPECT_TRUE (received.front().isController() && received.front().getControllerNumber() == 0
                 && received.front().getControllerValue() == 0)
        << "the first message is " << received.front().getDescription();
    EXPECT_EQ (linesStartingWith (log.take(), "Launchpad takeover repeated").size(), 1);

    // A second rise: the takeover repeats only once, so this rise only repaints.
    devices.transportCounts.lateCycles = 2;
    tick (3);
    for (const auto& message : receivedSinceLastCall())
        EXPECT_FALSE (message.isController() && message.getControllerNumber() == 0
                      && message.getControllerValue() == 0)
            << "a second reset";
    EXPECT_GE (processor.fullRepaints, 2);
}
