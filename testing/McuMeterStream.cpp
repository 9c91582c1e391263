#include "testing/McuMeterStream.h"

#include "core/McuMeterDecoder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace glim
{

namespace
{
// Steps between the occasional events; primes, so that their coincidences stay rare.
constexpr uint32_t overloadEvery = 97;
constexpr uint32_t clearEvery = 131;
constexpr uint32_t armEvery = 211;

MidiBytes bytesOf (const juce::MidiMessage& message)
{
    return { message.getRawData(), message.getRawData() + message.getRawDataSize() };
}

/** A meter message: the strip in the high nibble, the level or overload change in the low one. */
MidiBytes meter (int strip, int value)
{
    return bytesOf (juce::MidiMessage::channelPressureChange (1, strip * 16 + value));
}
} // namespace

uint32_t McuMeterStream::nextNoise() noexcept
{
    noise = noise * 1664525u + 1013904223u;
    return noise >> 8;
}

std::vector<MidiBytes> McuMeterStream::nextStep()
{
    constexpr int strips = McuMeterDecoder::numStrips;
    std::vector<MidiBytes> messages;
    ++step;

    for (int strip = 0; strip < strips; ++strip)
    {
        // Two slow sines per strip make a swell that fades to silence and rises to the top.
        const double phase = (double) step * (0.02 + 0.007 * strip);
        const double envelope = 0.5 + 0.5 * std::sin (phase) * std::sin (phase * 0.31 + strip);
        const double jitter = 0.85 + 0.15 * (double) (nextNoise() % 100) / 100.0;
        const int level = (int) std::lround (envelope * jitter * McuMeterDecoder::maxLevel);
        messages.push_back (meter (strip, std::min (level, McuMeterDecoder::maxLevel)));
    }

    if (step % overloadEvery == 0)
        messages.push_back (meter ((int) (nextNoise() % strips), McuMeterDecoder::setOverload));

    if (step % clearEvery == 0)
        messages.push_back (meter ((int) (nextNoise() % strips), McuMeterDecoder::clearOverload));

    if (step % armEvery == 0)
    {
        const auto strip = (int) (nextNoise() % strips);
        // The record button's LED: note-on, velocity 127 lit, 0 dark.
        const auto velocity = (juce::uint8) ((step / armEvery) % 2 == 1 ? 127 : 0);
        messages.push_back (bytesOf (juce::MidiMessage::noteOn (1, strip, velocity)));
    }

    return messages;
}

} // namespace glim
