#include "devices/JackMidiRing.h"

#include <jack/ringbuffer.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace glim
{

JackMidiRing::JackMidiRing (size_t capacityBytes)
    : ring (jack_ringbuffer_create (capacityBytes + sizeof (SizeHeader) + 1))
{
    // Keeps the process thread from faulting pages in; it may fail without privileges.
    if (ring != nullptr)
        jack_ringbuffer_mlock (ring);
}

JackMidiRing::~JackMidiRing()
{
    if (ring != nullptr)
        jack_ringbuffer_free (ring);
}

bool JackMidiRing::push (const uint8_t* data, size_t size) noexcept
{
    if (ring == nullptr || size == 0 || size > maxMessageSize)
        return false;

    if (jack_ringbuffer_write_space (ring) < sizeof (SizeHeader) + size)
        return false;

    // Header and body land in the ring before the write pointer moves past them, so the
    // consumer never sees a header without its bytes.
    uint8_t record[sizeof (SizeHeader) + maxMessageSize];
    const auto header = (SizeHeader) size;
    std::memcpy (record, &header, sizeof (SizeHeader));
    std::memcpy (record + sizeof (SizeHeader), data, size);

    const size_t total = sizeof (SizeHeader) + size;
    jack_ringbuffer_data_t spans[2];
    jack_ringbuffer_get_write_vector (ring, spans);
    const auto first = std::min (total, spans[0].len);
    std::memcpy (spans[0].buf, record, first);

    // The second span has no buffer when the free space does not wrap.
    if (total > first)
        std::memcpy (spans[1].buf, record + first, total - first);

    // Publishes the bytes before the advanced write pointer.
    std::atomic_thread_fence (std::memory_order_release);
    jack_ringbuffer_write_advance (ring, total);
    return true;
}

size_t JackMidiRing::peek (uint8_t* destination) const noexcept
{
    if (ring == nullptr || jack_ringbuffer_read_space (ring) < sizeof (SizeHeader))
        return 0;

    SizeHeader size = 0;
    jack_ringbuffer_peek (ring, reinterpret_cast<char*> (&size), sizeof (SizeHeader));

    if (size == 0 || size > maxMessageSize || jack_ringbuffer_read_space (ring) < sizeof (SizeHeader) + size)
        return 0;

    std::atomic_thread_fence (std::memory_order_acquire);
    char buffer[sizeof (SizeHeader) + maxMessageSize];
    jack_ringbuffer_peek (ring, buffer, sizeof (SizeHeader) + size);
    std::memcpy (destination, buffer + sizeof (SizeHeader), size);
    return size;
}

void JackMidiRing::pop() noexcept
{
    if (ring == nullptr || jack_ringbuffer_read_space (ring) < sizeof (SizeHeader))
        return;

    SizeHeader size = 0;
    jack_ringbuffer_peek (ring, reinterpret_cast<char*> (&size), sizeof (SizeHeader));
    // The bytes were read before the producer may reuse their space.
    std::atomic_thread_fence (std::memory_order_release);
    jack_ringbuffer_read_advance (ring, sizeof (SizeHeader) + size);
}

bool JackMidiRing::isEmpty() const noexcept
{
    return ring == nullptr || jack_ringbuffer_read_space (ring) == 0;
}

} // namespace glim
