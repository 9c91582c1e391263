#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

#include <jack/ringbuffer.h>

namespace glim
{

/**
    A lock-free queue of whole MIDI messages between one producer thread and one consumer
    thread, over JACK's ring buffer. Each message is stored as its size followed by its bytes;
    a message goes in whole or not at all, so a full queue is a failed push and never a torn
    message.

    push runs on the producer thread, peek and pop on the consumer thread; one of them may be
    JACK's process thread: push, peek and pop never allocate, lock or log. The constructor
    allocates the buffer and runs on any thread before both start.
*/
class JackMidiRing
{
public:
    /** Longest message a ring carries; longer ones are refused by push. */
    static constexpr size_t maxMessageSize = 1024;

    /** Room for at least capacityBytes of messages with their size headers. */
    explicit JackMidiRing (size_t capacityBytes);
    ~JackMidiRing();

    /** Appends a message; false when it is empty, too long or does not fit in the free space. */
    bool push (const uint8_t* data, size_t size) noexcept;

    /** Copies the oldest message to destination (maxMessageSize bytes) without removing it;
        returns its size, or 0 when the ring is empty. */
    size_t peek (uint8_t* destination) const noexcept;

    /** Removes the oldest message, if any. */
    void pop() noexcept;

    bool isEmpty() const noexcept;

private:
    using SizeHeader = uint32_t;

    jack_ringbuffer_t* ring = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackMidiRing)
};

} // namespace glim
