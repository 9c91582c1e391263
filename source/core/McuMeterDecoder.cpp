#include "core/McuMeterDecoder.h"

namespace glim
{

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

juce::String trafficBytes (const juce::MidiMessage& message)
{
    juce::StringArray bytes;

    for (int i = 0; i < message.getRawDataSize(); ++i)
        bytes.add (juce::String::toHexString ((int) message.getRawData()[i]));

    return bytes.joinIntoString (" ");
}
} // namespace

McuMeterDecoder::McuMeterDecoder (Clock clockToUse, LogFunction logToUse)
    : clock (orSystemClock (std::move (clockToUse)))
    , logLine (logToUse != nullptr ? std::move (logToUse) : LogFunction (juce::Logger::writeToLog))
{
}

void McuMeterDecoder::handleMessage (const juce::MidiMessage& message)
{
    const bool isArm = message.isNoteOnOrOff() && message.getNoteNumber() < numStrips;

    if (! isArm && ! message.isChannelPressure())
        return;

    const bool logging = logTraffic.load (relaxed);

    if (logging)
        logLine ("MCU_IN: " + trafficBytes (message));

    if (isArm)
    {
        const auto strip = (size_t) message.getNoteNumber();
        const bool on = message.isNoteOn (false);

        if (logging)
            logLine ("MCU_ARM: ch" + juce::String ((int) strip) + (on ? " ARMED" : " disarmed"));

        armed[strip].store (on, relaxed);
        level[strip].store (0, relaxed);
        return;
    }

    const auto data = message.getChannelPressureValue();
    const auto strip = (size_t) ((data / 16) & 7);
    const auto value = data % 16;

    if (value == clearOverload)
        clip[strip].store (false, relaxed);
    else if (value == setOverload)
        clip[strip].store (true, relaxed);
    else
        level[strip].store ((uint8_t) value, relaxed);

    lastMessageMs.store (clock(), relaxed);
}

bool McuMeterDecoder::render (LedGrid& grid, int orientation)
{
    const auto now = clock();
    const auto lastMessage = lastMessageMs.load (relaxed);

    // A DAW that stopped sending (transport stopped, port gone) must not leave meters frozen.
    if (juce::exactlyEqual (lastMessage, 0.0) || now - lastMessage > silenceMs)
    {
        grid.clear();
        return false;
    }

    const auto fall = lastRenderMs > 0.0 ? fallPerSecond * (now - lastRenderMs) / 1000.0 : 0.0;
    lastRenderMs = now;

    for (size_t i = 0; i < (size_t) numStrips; ++i)
    {
        const double received = level[i].load (relaxed);
        displayLevel[i] =
            received >= displayLevel[i] ? received : std::max (displayLevel[i] - fall, received);
    }

    for (int strip = 0; strip < numStrips; ++strip)
        placeColumn (grid.current, shownPattern (strip), strip, orientation);

    return true;
}

LedFrame McuMeterDecoder::snapshot() const
{
    LedFrame frame;
    frame.fill (LedColour::off);

    for (int strip = 0; strip < numStrips; ++strip)
        placeColumn (frame, shownPattern (strip), strip, 0);

    return frame;
}

LedColumn McuMeterDecoder::shownPattern (int strip) const
{
    const auto s = (size_t) strip;
    return columnPattern (displayLevel[s], clip[s].load (relaxed), armed[s].load (relaxed));
}

LedColumn McuMeterDecoder::columnPattern (double displayLevel, bool clip, bool armed) noexcept
{
    LedColumn pattern;
    pattern.fill (LedColour::off);

    if (armed)
    {
        pattern[7] = LedColour::red;
        return pattern;
    }

    if (! (displayLevel >= 0.5))
        return pattern;

    const auto rounded = std::min ((int) (displayLevel + 0.5), maxLevel);

    for (auto row = (size_t) firstLitRow[(size_t) rounded]; row < 8; ++row)
        pattern[row] = LedColour::meterPalette[row];

    if (clip)
        pattern[0] = LedColour::red;

    return pattern;
}

} // namespace glim
