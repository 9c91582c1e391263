#include "core/MidiMessageRing.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace glim
{

namespace
{
size_t powerOfTwoAtLeast (size_t bytes)
{
    size_t size = 1;

    while (size < bytes)
        size <<= 1;

    return size;
}
} // namespace

MidiMessageRing::MidiMessageRing (size_t capacityBytes)
    : buffer (powerOfTwoAtLeast (capacityBytes + sizeof (SizeHeader)))
    , mask (buffer.size() - 1)
{
    // Keeps the process thread from faulting pages in; it may fail without privileges.
    pinned = mlock (buffer.data(), buffer.size()) == 0;
}

MidiMessageRing::~MidiMessageRing()
{
    if (pinned)
        munlock (buffer.data(), buffer.size());
}

void MidiMessageRing::copyIn (size_t position, const void* source, size_t count) noexcept
{
    const auto start = position & mask;
    const auto first = std::min (count, buffer.size() - start);
    std::memcpy (buffer.data() + start, source, first);

    if (count > first)
        std::memcpy (buffer.data(), static_cast<const uint8_t*> (source) + first, count - first);
}

void MidiMessageRing::copyOut (size_t position, void* destination, size_t count) const noexcept
{
    const auto start = position & mask;
    const auto first = std::min (count, buffer.size() - start);
    std::memcpy (destination, buffer.data() + start, first);

    if (count > first)
        std::memcpy (static_cast<uint8_t*> (destination) + first, buffer.data(), count - first);
}

bool MidiMessageRing::push (const uint8_t* data, size_t size) noexcept
{
    if (size == 0 || size > maxMessageSize)
        return false;

    const auto write = writePosition.load (std::memory_order_relaxed);
    // Acquire: the consumer is done with the bytes before its read position.
    const auto read = readPosition.load (std::memory_order_acquire);
    const auto total = sizeof (SizeHeader) + size;

    if (buffer.size() - (write - read) < total)
        return false;

    const auto header = (SizeHeader) size;
    copyIn (write, &header, sizeof (SizeHeader));
    copyIn (write + sizeof (SizeHeader), data, size);

    // Release: header and body are in place before the consumer can see them.
    writePosition.store (write + total, std::memory_order_release);
    return true;
}

bool MidiMessageRing::pushAll (const juce::MidiBuffer& messages) noexcept
{
    for (const auto event : messages)
        if (! push (event.data, (size_t) event.numBytes))
            return false;

    return true;
}

size_t MidiMessageRing::peek (uint8_t* destination) const noexcept
{
    const auto read = readPosition.load (std::memory_order_relaxed);
    const auto written = writePosition.load (std::memory_order_acquire) - read;

    if (written < sizeof (SizeHeader))
        return 0;

    SizeHeader size = 0;
    copyOut (read, &size, sizeof (SizeHeader));

    if (size == 0 || size > maxMessageSize || written < sizeof (SizeHeader) + size)
        return 0;

    copyOut (read + sizeof (SizeHeader), destination, size);
    return size;
}

void MidiMessageRing::pop() noexcept
{
    const auto read = readPosition.load (std::memory_order_relaxed);

    if (writePosition.load (std::memory_order_acquire) - read < sizeof (SizeHeader))
        return;

    SizeHeader size = 0;
    copyOut (read, &size, sizeof (SizeHeader));
    // Release: the message's bytes were read before the producer may reuse their space.
    readPosition.store (read + sizeof (SizeHeader) + size, std::memory_order_release);
}

bool MidiMessageRing::isEmpty() const noexcept
{
    return writePosition.load (std::memory_order_acquire) == readPosition.load (std::memory_order_acquire);
}

} // namespace glim
