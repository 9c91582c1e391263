#include "devices/JuceMidiDevices.h"

namespace glim
{

class JuceMidiDevices::JuceOutput : public MidiDevices::Output
{
public:
    explicit JuceOutput (std::unique_ptr<juce::MidiOutput> ownedDevice)
        : owned (std::move (ownedDevice))
        , device (owned.get())
    {
    }

    /** Borrows a device that someone else owns. */
    explicit JuceOutput (juce::MidiOutput* borrowedDevice)
        : device (borrowedDevice)
    {
    }

    // JUCE's output cannot tell a failed send: it always reports success.
    bool sendMessageNow (const juce::MidiMessage& message) override
    {
        device->sendMessageNow (message);
        return true;
    }

    std::unique_ptr<juce::MidiOutput> owned;
    juce::MidiOutput* device = nullptr;
};

class JuceMidiDevices::JuceInput : public MidiDevices::Input
{
public:
    explicit JuceInput (std::unique_ptr<juce::MidiInput> deviceToUse)
        : device (std::move (deviceToUse))
    {
    }

    void start() override { device->start(); }
    void stop() override { device->stop(); }

private:
    std::unique_ptr<juce::MidiInput> device;
};

JuceMidiDevices::JuceMidiDevices (juce::AudioDeviceManager& deviceManagerToUse)
    : deviceManager (deviceManagerToUse)
    , deviceListConnection (
          juce::MidiDeviceListConnection::make ([this] { deviceListBroadcaster.sendChangeMessage(); }))
{
}

JuceMidiDevices::~JuceMidiDevices() = default;

juce::Array<juce::MidiDeviceInfo> JuceMidiDevices::getOutputDevices()
{
    return juce::MidiOutput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> JuceMidiDevices::getInputDevices()
{
    return juce::MidiInput::getAvailableDevices();
}

juce::String JuceMidiDevices::getLaunchpadOutputIdentifier()
{
    return deviceManager.getDefaultMidiOutputIdentifier();
}

MidiDevices::Output* JuceMidiDevices::getLaunchpadOutput()
{
    if (reopenedIdentifier.isNotEmpty() && reopenedIdentifier != getLaunchpadOutputIdentifier())
    {
        reopenedDevice.reset();
        reopenedIdentifier.clear();
    }

    auto* device =
        reopenedIdentifier.isNotEmpty() ? reopenedDevice.get() : deviceManager.getDefaultMidiOutput();

    if (device == nullptr)
        return nullptr;

    if (launchpadOutput == nullptr)
        launchpadOutput = std::make_unique<JuceOutput> (device);

    launchpadOutput->device = device;
    return launchpadOutput.get();
}

void JuceMidiDevices::setLaunchpadOutput (const juce::String& identifier)
{
    deviceManager.setDefaultMidiOutputDevice (identifier);
}

void JuceMidiDevices::reopenLaunchpadOutput()
{
    reopenedIdentifier = getLaunchpadOutputIdentifier();
    reopenedDevice.reset();

    if (reopenedIdentifier.isNotEmpty())
        reopenedDevice = juce::MidiOutput::openDevice (reopenedIdentifier);

    // A new wrapper, so that users of the old one see a new output.
    launchpadOutput.reset();
}

void JuceMidiDevices::addChangeListener (juce::ChangeListener* listener)
{
    deviceManager.addChangeListener (listener);
}

void JuceMidiDevices::removeChangeListener (juce::ChangeListener* listener)
{
    deviceManager.removeChangeListener (listener);
}

void JuceMidiDevices::addDeviceListListener (juce::ChangeListener* listener)
{
    deviceListBroadcaster.addChangeListener (listener);
}

void JuceMidiDevices::removeDeviceListListener (juce::ChangeListener* listener)
{
    deviceListBroadcaster.removeChangeListener (listener);
}

std::unique_ptr<MidiDevices::Input> JuceMidiDevices::openInput (const juce::String& identifier,
                                                                juce::MidiInputCallback& callback)
{
    if (auto device = juce::MidiInput::openDevice (identifier, &callback))
        return std::make_unique<JuceInput> (std::move (device));

    return nullptr;
}

std::unique_ptr<MidiDevices::Output> JuceMidiDevices::openOutput (const juce::String& identifier)
{
    if (auto device = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<JuceOutput> (std::move (device));

    return nullptr;
}

} // namespace glim
