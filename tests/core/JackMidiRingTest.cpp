#include "core/JackMidiRing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using glim::JackMidiRing;

namespace
{
std::vector<uint8_t> popNext (JackMidiRing& ring)
{
    uint8_t bytes[JackMidiRing::maxMessageSize];
    const auto size = ring.peek (bytes);
    ring.pop();
    return { bytes, bytes + size };
}
} // namespace

TEST (JackMidiRing, KeepsWholeMessagesInOrder)
{
    JackMidiRing ring (256);
    const std::vector<std::vector<uint8_t>> messages{
        { 0xB0, 0x00, 0x00 }, { 0x90, 0x11, 0x3C }, { 0xF0, 0x00, 0x20, 0x29, 0x02, 0xF7 }, { 0xFE }
    };

    for (const auto& m : messages)
        ASSERT_TRUE (ring.push (m.data(), m.size()));

    for (const auto& m : messages)
        EXPECT_EQ (popNext (ring), m);

    EXPECT_TRUE (ring.isEmpty());
    uint8_t bytes[JackMidiRing::maxMessageSize];
    EXPECT_EQ (ring.peek (bytes), 0u);
}

TEST (JackMidiRing, PeekLeavesTheMessageUntilPopped)
{
    JackMidiRing ring (64);
    const uint8_t first[] = { 0x90, 0x00, 0x3C };
    const uint8_t second[] = { 0x90, 0x01, 0x0F };
    ring.push (first, 3);
    ring.push (second, 3);

    uint8_t bytes[JackMidiRing::maxMessageSize];
    ASSERT_EQ (ring.peek (bytes), 3u);
    ASSERT_EQ (ring.peek (bytes), 3u);
    EXPECT_EQ (bytes[1], 0x00);
    ring.pop();
    ASSERT_EQ (ring.peek (bytes), 3u);
    EXPECT_EQ (bytes[1], 0x01);
}

TEST (JackMidiRing, FullRingRefusesWholeMessagesAndTakesMoreOnceDrained)
{
    JackMidiRing ring (64);
    const uint8_t message[] = { 0x90, 0x22, 0x3C };
    int accepted = 0;

    while (ring.push (message, 3))
        ++accepted;

    // Each message takes its bytes and a size header; nothing partial is left behind.
    EXPECT_GE (accepted, 64 / 7);
    EXPECT_LE (accepted, 128 / 7);

    for (int i = 0; i < accepted; ++i)
        EXPECT_EQ (popNext (ring), std::vector<uint8_t> (message, message + 3)) << i;

    EXPECT_TRUE (ring.isEmpty());
    EXPECT_TRUE (ring.push (message, 3));
}

TEST (JackMidiRing, RefusesEmptyAndOverlongMessages)
{
    JackMidiRing ring (4 * JackMidiRing::maxMessageSize);
    std::vector<uint8_t> longest (JackMidiRing::maxMessageSize, 0x11);
    std::vector<uint8_t> tooLong (JackMidiRing::maxMessageSize + 1, 0x11);

    EXPECT_FALSE (ring.push (longest.data(), 0));
    EXPECT_FALSE (ring.push (tooLong.data(), tooLong.size()));
    EXPECT_TRUE (ring.isEmpty());
    EXPECT_TRUE (ring.push (longest.data(), longest.size()));
    EXPECT_EQ (popNext (ring), longest);
}

TEST (JackMidiRing, MessagesWrappingAroundTheEndStayWhole)
{
    // Sizes that do not divide the capacity make records straddle the wrap point.
    JackMidiRing ring (61);

    for (int round = 0; round < 500; ++round)
    {
        const std::vector<uint8_t> message (size_t (1 + round % 11), (uint8_t) round);
        ASSERT_TRUE (ring.push (message.data(), message.size())) << round;
        ASSERT_EQ (popNext (ring), message) << round;
    }
}

TEST (JackMidiRing, OneProducerAndOneConsumerThreadSeeEveryMessageInOrder)
{
    JackMidiRing ring (128);
    constexpr int count = 20000;

    std::thread producer (
        [&ring]
        {
            for (int i = 0; i < count;)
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
    uint8_t bytes[JackMidiRing::maxMessageSize];

    while (next < count)
    {
        if (ring.peek (bytes) == 0)
        {
            std::this_thread::yield();
            continue;
        }

        inOrder = inOrder && bytes[1] == (next & 0x7f) && bytes[2] == ((next >> 7) & 0x7f);
        ring.pop();
        ++next;
    }

    producer.join();
    EXPECT_TRUE (inOrder);
    EXPECT_TRUE (ring.isEmpty());
}
