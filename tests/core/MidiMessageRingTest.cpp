#include "core/MidiMessageRing.h"
#include "testing/WaitScale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace glim::testing_support;

using glim::MidiMessageRing;

namespace
{
std::vector<uint8_t> popNext (MidiMessageRing& ring)
{
    uint8_t bytes[MidiMessageRing::maxMessageSize];
    const auto size = ring.peek (bytes);
    ring.pop();
    return { bytes, bytes + size };
}
} // namespace

TEST (MidiMessageRing, KeepsWholeMessagesInOrder)
{
    MidiMessageRing ring (256);
    const std::vector<std::vector<uint8_t>> messages{
        { 0xB0, 0x00, 0x00 }, { 0x90, 0x11, 0x3C }, { 0xF0, 0x00, 0x20, 0x29, 0x02, 0xF7 }, { 0xFE }
    };

    for (const auto& m : messages)
        ASSERT_TRUE (ring.push (m.data(), m.size()));

    for (const auto& m : messages)
        EXPECT_EQ (popNext (ring), m);

    EXPECT_TRUE (ring.isEmpty());
    uint8_t bytes[MidiMessageRing::maxMessageSize];
    EXPECT_EQ (ring.peek (bytes), 0u);
}

TEST (MidiMessageRing, PeekLeavesTheMessageUntilPopped)
{
    MidiMessageRing ring (64);
    const uint8_t first[] = { 0x90, 0x00, 0x3C };
    const uint8_t second[] = { 0x90, 0x01, 0x0F };
    ring.push (first, 3);
    ring.push (second, 3);

    uint8_t bytes[MidiMessageRing::maxMessageSize];
    ASSERT_EQ (ring.peek (bytes), 3u);
    ASSERT_EQ (ring.peek (bytes), 3u);
    EXPECT_EQ (bytes[1], 0x00);
    ring.pop();
    ASSERT_EQ (ring.peek (bytes), 3u);
    EXPECT_EQ (bytes[1], 0x01);
}

TEST (MidiMessageRing, FullRingRefusesWholeMessagesAndTakesMoreOnceDrained)
{
    // Messages of every size up to twelve bytes, so that the room left at the end is now and then
    // just short of a message with its size header: a ring that takes one too many overwrites the
    // oldest.
    for (size_t size = 1; size <= 12; ++size)
    {
        SCOPED_TRACE ("messages of " + std::to_string (size) + " bytes");
        MidiMessageRing ring (64);
        std::vector<std::vector<uint8_t>> accepted;

        // Bounded, so that a ring that takes too many fails here rather than taking them forever.
        while (accepted.size() < 1000)
        {
            const std::vector<uint8_t> message (size, (uint8_t) (0x10 + accepted.size()));

            if (! ring.push (message.data(), message.size()))
                break;

            accepted.push_back (message);
        }

        // Each message takes its bytes and a size header; nothing partial is left behind.
        EXPECT_GE (accepted.size(), 64 / (size + 4));
        EXPECT_LE (accepted.size(), 128 / (size + 4));

        for (size_t i = 0; i < accepted.size(); ++i)
            EXPECT_EQ (popNext (ring), accepted[i]) << "message " << i;

        EXPECT_TRUE (ring.isEmpty());
        EXPECT_TRUE (ring.push (accepted[0].data(), size));
    }
}

TEST (MidiMessageRing, PushAllStopsAtTheFirstRefusedMessageSoThatNoLaterOneOvertakesIt)
{
    // 128 bytes of room: two fillers of 55 bytes with their headers leave 10, too few for an
    // eight-byte message (12 with its header) but enough for a three-byte one (7).
    MidiMessageRing ring (64);
    const std::vector<uint8_t> filler (55, 0x22);
    ASSERT_TRUE (ring.push (filler.data(), filler.size()));
    ASSERT_TRUE (ring.push (filler.data(), filler.size()));

    const uint8_t longer[] = { 0xF0, 0x00, 0x20, 0x29, 0x02, 0x0C, 0x00, 0xF7 };
    const uint8_t shorter[] = { 0x90, 0x00, 0x3C };
    juce::MidiBuffer block;
    block.addEvent (longer, (int) sizeof (longer), 0);
    block.addEvent (shorter, (int) sizeof (shorter), 0);

    EXPECT_FALSE (ring.pushAll (block));
    EXPECT_EQ (popNext (ring), filler);
    EXPECT_EQ (popNext (ring), filler);
    EXPECT_TRUE (ring.isEmpty()) << "a message after the refused one was queued";

    // With room for both, both go in, in order.
    EXPECT_TRUE (ring.pushAll (block));
    EXPECT_EQ (popNext (ring), std::vector<uint8_t> (std::begin (longer), std::end (longer)));
    EXPECT_EQ (popNext (ring), std::vector<uint8_t> (std::begin (shorter), std::end (shorter)));
    EXPECT_TRUE (ring.isEmpty());
}

TEST (MidiMessageRing, RefusesEmptyAndOverlongMessages)
{
    MidiMessageRing ring (4 * MidiMessageRing::maxMessageSize);
    std::vector<uint8_t> longest (MidiMessageRing::maxMessageSize, 0x11);
    std::vector<uint8_t> tooLong (MidiMessageRing::maxMessageSize + 1, 0x11);

    EXPECT_FALSE (ring.push (longest.data(), 0));
    EXPECT_FALSE (ring.push (tooLong.data(), tooLong.size()));
    EXPECT_TRUE (ring.isEmpty());
    EXPECT_TRUE (ring.push (longest.data(), longest.size()));
    EXPECT_EQ (popNext (ring), longest);
}

TEST (MidiMessageRing, MessagesWrappingAroundTheEndStayWhole)
{
    // Sizes that do not divide the capacity make records straddle the wrap point.
    MidiMessageRing ring (61);

    for (int round = 0; round < 500; ++round)
    {
        const std::vector<uint8_t> message (size_t (1 + round % 11), (uint8_t) round);
        ASSERT_TRUE (ring.push (message.data(), message.size())) << round;
        ASSERT_EQ (popNext (ring), message) << round;
    }
}

TEST (MidiMessageRing, OneProducerAndOneConsumerThreadSeeEveryMessageInOrder)
{
    MidiMessageRing ring (128);
    constexpr int count = 20000;

    // Both sides give up after a while: a ring that loses or garbles messages fails the test
    // instead of leaving a side waiting forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10 * waitScale);
    const auto inTime = [deadline] { return std::chrono::steady_clock::now() < deadline; };

    std::thread producer (
        [&ring, &inTime]
        {
            for (int i = 0; i < count && inTime();)
            {
                const uint8_t message[] = { 0x90, uint8_t (i & 0x7f), uint8_t ((i >> 7) & 0x7f) };

                if (ring.push (message, 3))
                    ++i;
                else
                    std::this_thread::yield();
            }
        });

    int next = 0;
    bool inOrder = true;
    uint8_t bytes[MidiMessageRing::maxMessageSize];

    while (next < count && inOrder && inTime())
    {
        const auto size = ring.peek (bytes);

        if (size == 0)
        {
            std::this_thread::yield();
            continue;
        }

        inOrder = size == 3 && bytes[1] == (next & 0x7f) && bytes[2] == ((next >> 7) & 0x7f);
        ring.pop();
        ++next;
    }

    producer.join();
    EXPECT_TRUE (inOrder) << "message " << next - 1;
    EXPECT_EQ (next, count);
    EXPECT_TRUE (ring.isEmpty());
}
