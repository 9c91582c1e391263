#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace glim
{

/**
    A lock-free queue of whole MIDI messages between one producer thread and one consumer
    thread. Each message is stored as its size followed by its bytes; a message goes in whole or
    not at all, so a full queue is a failed push and never a torn message. The two positions are
    atomics that publish the bytes before them (release on store, acquire on load), so the
    hand-over is visible to the language's memory model and to ThreadSanitizer alike.

    push runs on the producer thread, peek and pop on the consumer thread; one of them may be a
    real-time thread (JACK's process thread, the audio thread): push, peek and pop never
    allocate, lock or log. The constructor allocates the buffer and runs on any thread before
    both start.
*/
class MidiMessageRing
{
public:
    /** Longest message a ring carries; longer ones are refused by push. */
    static constexpr size_t maxMessageSize = 1024;

    /** Room for at least capacityBytes of messages with their size headers. */
    explicit MidiMessageRing (size_t capacityBytes);
    ~MidiMessageRing();

    /** Appends a message; false when it is empty, too long or does not fit in the free space. */
    bool push (const uint8_t* data, size_t size) noexcept;

    /** Appends the messages in order up to the first that push refuses, and none after it: a
        shorter one that would still fit must not overtake it. False when one was refused. */
    bool pushAll (const juce::MidiBuffer& messages) noexcept;

    /** Copies the oldest message to destination (maxMessageSize bytes) without removing it;
        returns its size, or 0 when the ring is empty. */
    size_t peek (uint8_t* destination) const noexcept;

    /** Removes the oldest message, if any. */
    void pop() noexcept;

    bool isEmpty() const noexcept;

private:
    using SizeHeader = uint32_t;

    void copyIn (size_t position, const void* source, size_t count) noexcept;
    void copyOut (size_t position, void* destination, size_t count) const noexcept;

    // A power of two in size, so that a position maps to an index by masking.
    std::vector<uint8_t> buffer;
    const size_t mask;
    bool pinned = false; // its pages locked in memory, so that the real-time side never waits for a page

    // Bytes written and read since construction; each is stored by one side only.
    std::atomic<size_t> writePosition{ 0 };
    std::atomic<size_t> readPosition{ 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMessageRing)
};

} // namespace glim
