#include "engine/DawPort.h"

#include "core/LogLine.h"

#include <algorithm>

namespace glim
{

namespace
{
// The port's log lines keep "MCU", the word the log has always used for the DAW port.
constexpr const char* blockedAsPortText =
    "\" as MCU port \xe2\x80\x94 it is already the Launchpad output device.";
constexpr const char* inputOpenedText = "MCU input opened: ";
constexpr const char* outputOpenedText = "MCU output opened: ";
constexpr const char* portClosedText = "MCU port closed: ";
} // namespace

DawPort::DawPort (MidiDevices& devicesToUse, juce::MidiInputCallback& receiverToUse)
    : devices (devicesToUse)
    , receiver (receiverToUse)
    , attempts ([] (const juce::String& line) { appLog (line); })
{
}

DawPort::~DawPort()
{
    stopDelivering();
}

bool DawPort::tryOpen (const juce::String& name)
{
    // Repeats every tick until the port opens: a port created or named later is picked up.
    if (name.isNotEmpty() && name == refusedName)
        return false;

    attempts.beginAttempt();
    attempts.write (utf8 ("MODE SWITCH \xe2\x86\x92 DAW"));

    if (name.isNotEmpty())
    {
        close();
        open (name);
    }

    attempts.endAttempt();
    return isOpen();
}

void DawPort::stopRetrying()
{
    refusedName.clear();
    attempts.finish();
}

bool DawPort::open (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    const auto launchpadId = devices.getLaunchpadOutputIdentifier();
    const auto outputs = devices.getOutputDevices();

    for (const auto& info : outputs)
    {
        if (info.identifier == launchpadId && info.name == name)
        {
            attempts.write (utf8 ("BLOCKED: refusing to open \"") + name + utf8 (blockedAsPortText));
            return false;
        }
    }

    bool listedAsInput = false;

    for (const auto& info : devices.getInputDevices())
    {
        if (info.name != name)
            continue;

        listedAsInput = true;
        input = devices.openInput (info.identifier, receiver);

        if (input != nullptr)
        {
            openIdentifier = info.identifier;
            input->start();
            attempts.write (inputOpenedText + info.name);
        }

        break;
    }

    if (input == nullptr)
    {
        // A port of that name that only takes MIDI in (a DAW's input port, an easy mistake) can
        // never send the meters. Said once by the retries' log; nothing is opened beside it, so
        // the retries register no ports.
        const auto onlyReceives = std::any_of (outputs.begin(), outputs.end(),
                                               [&name] (const auto& info) { return info.name == name; });

        if (! listedAsInput && onlyReceives)
        {
            attempts.write ("WARNING: DAW port \"" + name
                            + "\" only receives MIDI and cannot send the DAW's meters; choose the port the "
                              "DAW sends on (for a JACK port, the DAW's output)");
            refusedName = name;
        }

        return false;
    }

    // The output of the same name is held only beside an open input.
    for (const auto& info : outputs)
    {
        if (info.name != name)
            continue;

        output = devices.openOutput (info.identifier);

        if (output != nullptr)
            attempts.write (outputOpenedText + info.name);

        break;
    }

    openName = name;
    attempts.write (
        utf8 ("NOTE: Launchpad MIDI input not yet opened \xe2\x80\x94 bank switching requires opening the "
              "Launchpad as both input and output."));
    return true;
}

void DawPort::close()
{
    stopDelivering();
    input.reset();
    output.reset();
    attempts.write (portClosedText + (openName.isNotEmpty() ? openName : juce::String ("(none)")));
    openName.clear();
    openIdentifier.clear();
}

void DawPort::stopDelivering()
{
    if (input != nullptr)
        input->stop();
}

} // namespace glim
