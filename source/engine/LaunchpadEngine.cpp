#include "engine/LaunchpadEngine.h"

#include "core/LogLine.h"

#include <algorithm>

namespace glim
{

namespace
{
// The rate line's fields of DAW mode keep "mcu": the words the log has always had there.
constexpr const char* dawSentLabel = " mcu=";
constexpr const char* dawQueueLabel = " mcu_queue=";
// DAW mode's name in the send failure's line keeps "MCU", as the log has always written it.
constexpr const char* dawModeLogName = "MCU";

/** Sends every message of the range at once, counting each that went out; stops at the first
    failed send and returns false. */
bool sendAll (MidiDevices::Output& output, std::vector<LedMessage>::const_iterator first,
              std::vector<LedMessage>::const_iterator last, int& sentCount)
{
    for (auto it = first; it != last; ++it)
    {
        if (! output.sendMessageNow (it->toMidiMessage()))
            return false;

        ++sentCount;
    }

    return true;
}
} // namespace

LaunchpadEngine::LaunchpadEngine (MidiDevices& devicesToUse, MeterSource* meterSourceToUse,
                                  juce::PropertiesFile* dawSettingsToUse, MillisecondClock clock)
    : devices (devicesToUse)
    , meterSource (meterSourceToUse)
    , dawSettings (dawSettingsToUse)
    , decoder (std::move (clock))
{
    dawGrid.pacingEnabled = false;
    dawGrid.invalidate();

    // A full repaint and the takeover body are the largest batches; reserve for them up front.
    pendingAudio.reserve (1024);
    takenAudio.reserve (1024);
    dawQueue.reserve (128);
    takeoverBody.reserve (32);
    dawBuffer.ensureSize (2048);
    devices.addDeviceListListener (&deviceListWatcher);

    // What the transports lost before the engine began is not its concern.
    transportSeen = devices.getTransportCounts();
    lateCyclesLogged = transportSeen.lateCycles;
}

LaunchpadEngine::~LaunchpadEngine()
{
    devices.removeDeviceListListener (&deviceListWatcher);

    // No delivery may run into an engine that is being destroyed.
    dawPort.stopDelivering();
}

void LaunchpadEngine::tick()
{
    if (isShutDown)
        return;

    if (takeoverCountdown > 0)
    {
        if (--takeoverCountdown == 0)
            sendTakeoverBody();

        return;
    }

    followTransport (++rateTicks >= ticksPerRateLine);

    if (rateTicks >= ticksPerRateLine)
    {
        rateTicks = 0;
        appLog ("RATE audio=" + juce::String (audioSent) + dawSentLabel + juce::String (dawSent)
                + dawQueueLabel + juce::String ((int) dawQueue.size())
                + " audio_queue=" + juce::String ((int) pendingAudio.size()));
        audioSent = 0;
        dawSent = 0;
    }

    if (meterSource != nullptr)
    {
        const auto dawModeChosen = meterSource->isDawModeChosen();

        if (dawModeChosen && ! dawPort.isOpen())
        {
            const auto portName =
                dawSettings != nullptr ? dawSettings->getValue (dawPortNameKey) : juce::String();

            if (dawPort.tryOpen (portName))
                startDawMode();
        }
        else
        {
            dawPort.stopRetrying();

            if (! dawModeChosen && dawPort.isOpen())
                switchToAudioMode();
        }
    }

    if (dawPort.isOpen())
        serviceDawMode();
    else
        serviceAudioMode();
}

bool LaunchpadEngine::isIdle() const
{
    if (isShutDown)
        return true;

    return takeoverCountdown == 0 && ! dawPort.isOpen() && pendingAudio.empty()
           && (meterSource == nullptr || (! meterSource->isDawModeChosen() && ! meterSource->hasOutgoing()));
}

void LaunchpadEngine::followTransport (bool rateLineDue)
{
    const auto counts = devices.getTransportCounts();

    // A cycle that ran late may have lost messages after their send (PipeWire drops its MIDI):
    // the device may show a picture that is no longer true, so the whole of it goes again.
    ticksSinceTakeover = juce::jmin (ticksSinceTakeover + 1, takeoverRepeatTicks);

    if (counts.lateCycles != transportSeen.lateCycles)
    {
        transportSeen.lateCycles = counts.lateCycles;
        auto* output = ticksSinceTakeover < takeoverRepeatTicks && takeoverMayRepeat ? getOutput() : nullptr;

        if (output != nullptr)
        {
            appLog ("Launchpad takeover repeated: the MIDI transport ran late while it was on its way");
            startTakeover (*output);
            takeoverMayRepeat = false;
        }
        else
        {
            if (meterSource != nullptr)
                meterSource->requestFullRepaint();

            if (dawPort.isOpen())
                dawGrid.invalidate();
        }
    }

    if (! rateLineDue)
        return;

    if (counts.lateCycles != lateCyclesLogged)
    {
        appLog ("MIDI transport ran late "
                + juce::String ((juce::int64) (counts.lateCycles - lateCyclesLogged))
                + " times since the last RATE line; the Launchpad was repainted in full");
        lateCyclesLogged = counts.lateCycles;
    }

    if (counts.droppedIncoming != transportSeen.droppedIncoming)
    {
        appLog ("WARNING: "
                + juce::String ((juce::int64) (counts.droppedIncoming - transportSeen.droppedIncoming))
                + " incoming MIDI messages dropped since the last RATE line (an input's buffer was full)");
        transportSeen.droppedIncoming = counts.droppedIncoming;
    }
}

void LaunchpadEngine::passIdleTicks (int count) noexcept
{
    rateTicks += juce::jlimit (0, ticksUntilRateLine() - 1, count);
}

void LaunchpadEngine::switchToAudioMode()
{
    appLog (utf8 ("MODE SWITCH \xe2\x86\x92 Audio"));

    // The DAW picture goes dark in one batch, so that no DAW meter is left standing on the device.
    dawGrid.clear();

    if (auto* output = getOutput())
    {
        dawBuffer.clear();
        dawGrid.diff (dawBuffer);

        for (const auto event : dawBuffer)
        {
            if (! output->sendMessageNow (LedMessage::fromEvent (event).toMidiMessage()))
            {
                appLog ("ERROR: MIDI send failed during mode switch");
                outputMayBeGone = true;
                break;
            }
        }
    }

    closeDawPort();

    if (meterSource != nullptr)
        meterSource->requestFullRepaint();
}

void LaunchpadEngine::serviceAudioMode()
{
    if (meterSource == nullptr)
        return;

    auto* output = getOutput();
    meterSource->takeOutgoing (takenAudio);

    // Nothing is lost by dropping: choosing an output runs a takeover and a full repaint.
    if (output == nullptr)
    {
        takenAudio.clear();
        pendingAudio.clear();
        return;
    }

    pendingAudio.insert (pendingAudio.end(), takenAudio.begin(), takenAudio.end());
    takenAudio.clear();

    // The device may show anything of the dropped frames: the next frame repaints every pad.
    if (! sendPaced (*output, pendingAudio, audioSent, "audio"))
        meterSource->requestFullRepaint();
}

void LaunchpadEngine::serviceDawMode()
{
    if (meterSource == nullptr)
        return;

    decoder.render (dawGrid, meterSource->getOrientation());
    dawPicture = decoder.snapshot();

    dawBuffer.clear();
    dawGrid.diff (dawBuffer);

    for (const auto event : dawBuffer)
        dawQueue.push_back (LedMessage::fromEvent (event));

    auto* output = getOutput();

    if (output == nullptr)
    {
        dawQueue.clear();
        return;
    }

    if (! sendPaced (*output, dawQueue, dawSent, dawModeLogName))
        dawGrid.invalidate();
}

bool LaunchpadEngine::sendPaced (MidiDevices::Output& output, std::vector<LedMessage>& queue, int& sentCount,
                                 const char* modeName)
{
    const auto n = (std::ptrdiff_t) std::min ((size_t) messagesPerTick, queue.size());
    int sentNow = 0;

    if (! sendAll (output, queue.begin(), queue.begin() + n, sentNow))
    {
        // The device is probably gone: drop the backlog rather than retry into it. One line per
        // outage: a device that keeps failing would otherwise add one every tick.
        if (! outputMayBeGone)
            appLog ("ERROR: MIDI send failed in " + juce::String (modeName)
                    + utf8 (" mode \xe2\x80\x94 device may have disconnected (queue depth: ")
                    + juce::String ((int) queue.size()) + ")");

        outputMayBeGone = true;
        queue.clear();
        return false;
    }

    if (n > 0)
        outputMayBeGone = false;

    sentCount += (int) n;
    queue.erase (queue.begin(), queue.begin() + n);
    return true;
}

MidiDevices::Output* LaunchpadEngine::getOutput()
{
    // An output whose change notification has not arrived yet (a JACK port that came back, one
    // restored at start) has not been taken over: a pad message would reach it before the reset.
    if (outputGone || lastOutputId.isEmpty() || devices.getLaunchpadOutputIdentifier() != lastOutputId)
        return nullptr;

    return devices.getLaunchpadOutput();
}

void LaunchpadEngine::startTakeover (MidiDevices::Output& output)
{
    takeOver (&output);

    if (meterSource != nullptr)
        meterSource->requestFullRepaint();

    if (dawPort.isOpen())
        dawGrid.invalidate();
}

void LaunchpadEngine::reopenOutput()
{
    // A fresh handle: the old one may belong to a device that was unplugged and came back.
    devices.reopenLaunchpadOutput();
    auto* output = devices.getLaunchpadOutput();
    outputGone = output == nullptr;
    outputMayBeGone = outputGone;

    if (outputGone)
    {
        appLog ("Launchpad output could not be reopened: " + lastOutputId);
        return;
    }

    appLog (utf8 ("Launchpad output reopened \xe2\x86\x92 takeover triggered (id: ") + lastOutputId + ")");
    startTakeover (*output);
}

void LaunchpadEngine::deviceListChanged()
{
    if (isShutDown)
        return;

    followChosenOutput();
    dawPort.deviceListChanged();

    // The DAW quit: the tick's retry opens the port again when it is back.
    if (dawPort.isOpen() && ! MidiDevices::lists (devices.getInputDevices(), dawPort.getIdentifier()))
        closeDawPort();
}

void LaunchpadEngine::followChosenOutput()
{
    if (lastOutputId.isEmpty())
        return;

    if (! MidiDevices::lists (devices.getOutputDevices(), lastOutputId))
    {
        if (! outputGone)
        {
            outputGone = true;
            appLog ("Launchpad output gone: " + lastOutputId);
        }
    }
    else if (outputGone || outputMayBeGone)
    {
        // Back under its identifier, or listed after its sends failed: the old handle may be dead.
        reopenOutput();
    }
}

void LaunchpadEngine::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // After shut-down the device stays dark, whatever is chosen.
    if (isShutDown)
        return;

    const auto id = devices.getLaunchpadOutputIdentifier();
    const bool changed = id != lastOutputId;
    lastOutputId = id;

    // Audio device changes and re-choosing the same output notify too. Choosing again an output
    // whose send failed starts afresh on it.
    if (! changed)
    {
        if (outputMayBeGone || outputGone)
            followChosenOutput();

        return;
    }

    outputGone = false;
    outputMayBeGone = false;

    if (auto* output = devices.getLaunchpadOutput())
    {
        appLog (utf8 ("Device change \xe2\x86\x92 takeover triggered (id: ") + id + ")");
        startTakeover (*output);
    }

    appLog ("MIDI output changed: " + (id.isNotEmpty() ? id : juce::String ("disconnected")));
}

void LaunchpadEngine::takeOver (MidiDevices::Output* output)
{
    if (output == nullptr)
        return;

    LedGrid grid;
    grid.invalidate();
    juce::MidiBuffer sequence;
    grid.appendTakeoverSequence (sequence);

    takeoverBody.clear();
    bool isReset = true;

    for (const auto event : sequence)
    {
        const auto message = LedMessage::fromEvent (event);

        if (! isReset)
        {
            takeoverBody.push_back (message);
            continue;
        }

        isReset = false;

        if (! output->sendMessageNow (message.toMidiMessage()))
        {
            appLog ("WARNING: reset send failed during takeover");
            outputMayBeGone = true;
            return;
        }
    }

    // The rest waits two ticks, so that the device has finished its reset when it arrives.
    takeoverCountdown = takeoverDelayTicks;
    ticksSinceTakeover = 0;
    takeoverMayRepeat = true;
    appLog ("Launchpad takeover: reset sent, body deferred (" + juce::String ((int) takeoverBody.size())
            + " msgs)");
}

void LaunchpadEngine::sendTakeoverBody()
{
    if (takeoverBody.empty())
        return;

    if (auto* output = getOutput())
    {
        const auto size = juce::String ((int) takeoverBody.size());
        int sent = 0;

        if (sendAll (*output, takeoverBody.begin(), takeoverBody.end(), sent))
        {
            appLog ("Launchpad takeover: body sent (" + size + " msgs)");
        }
        else
        {
            appLog ("WARNING: MIDI send failed in deferred takeover body");
            appLog ("Launchpad takeover: body failed after " + juce::String (sent) + " of " + size + " msgs");
            outputMayBeGone = true;
        }
    }

    takeoverBody.clear();
}

void LaunchpadEngine::openDawPort (const juce::String& name)
{
    closeDawPort();

    if (dawPort.open (name))
        startDawMode();
}

void LaunchpadEngine::startDawMode()
{
    decoder.logTraffic.store (true);

    if (meterSource != nullptr)
        meterSource->setSuspended (true);

    // Starts from a dark, unknown picture, so the first DAW frame darkens the audio meter.
    dawGrid.invalidate();
    dawGrid.clear();
}

void LaunchpadEngine::closeDawPort()
{
    dawPort.close();

    if (meterSource != nullptr)
        meterSource->setSuspended (false);
}

void LaunchpadEngine::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    decoder.handleMessage (message);
}

void LaunchpadEngine::shutdown()
{
    if (isShutDown)
        return;

    isShutDown = true;
    dawPort.stopRetrying();
    closeDawPort();

    if (auto* output = getOutput())
    {
        if (! output->sendMessageNow (
                LedMessage::fromBytes (LaunchpadMidi::controller, 0, LaunchpadMidi::resetValue)
                    .toMidiMessage()))
            appLog ("WARNING: reset send failed during shutdown");
    }
}

} // namespace glim
