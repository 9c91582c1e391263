#include "testing/SimulatedMidiDevices.h"

#include <stdexcept>
#include <thread>

namespace glim
{

struct SimulatedMidiDevices::OutputDevice
{
    juce::MidiDeviceInfo info;
    bool plugged = true;
    int failCountdown = 0;
    std::vector<juce::MidiMessage> received;
    LaunchpadModel model;
};

struct SimulatedMidiDevices::InputDevice
{
    juce::MidiDeviceInfo info;
    std::atomic<bool> plugged{ true };

    // Held while a message is delivered, so that stopping or closing a handle waits for it.
    std::mutex deliveryLock;
    std::vector<SimulatedInput*> handles;
};

//==============================================================================
class SimulatedMidiDevices::SimulatedOutput : public MidiDevices::Output
{
public:
    SimulatedOutput (SimulatedMidiDevices& ownerToUse, std::shared_ptr<OutputDevice> deviceToUse)
        : owner (ownerToUse)
        , device (std::move (deviceToUse))
    {
        ++owner.openHandles;
    }

    ~SimulatedOutput() override { --owner.openHandles; }

    bool sendMessageNow (const juce::MidiMessage& message) override
    {
        {
            const std::lock_guard<std::mutex> guard (owner.lock);

            // Unplugged, or a failure asked for.
            if (! device->plugged || (device->failCountdown > 0 && --device->failCountdown == 0))
                return false;

            device->received.push_back (message);
            device->model.receive (message);
        }

        owner.notifyReceived (device->info.identifier, message);
        return true;
    }

private:
    SimulatedMidiDevices& owner;
    std::shared_ptr<OutputDevice> device;
};

//==============================================================================
class SimulatedMidiDevices::SimulatedInput : public MidiDevices::Input
{
public:
    SimulatedInput (SimulatedMidiDevices& ownerToUse, std::shared_ptr<InputDevice> deviceToUse,
                    juce::MidiInputCallback& callbackToUse)
        : owner (ownerToUse)
        , device (std::move (deviceToUse))
        , callback (callbackToUse)
    {
        ++owner.openHandles;
        const std::lock_guard<std::mutex> guard (device->deliveryLock);
        device->handles.push_back (this);
    }

    ~SimulatedInput() override
    {
        {
            const std::lock_guard<std::mutex> guard (device->deliveryLock);
            device->handles.erase (std::find (device->handles.begin(), device->handles.end(), this));
        }

        --owner.openHandles;
    }

    void start() override
    {
        const std::lock_guard<std::mutex> guard (device->deliveryLock);
        started = true;
    }

    void stop() override
    {
        const std::lock_guard<std::mutex> guard (device->deliveryLock);
        started = false;
    }

    /** Called with the device's delivery lock held. */
    void deliverLocked (const juce::MidiMessage& message)
    {
        if (started)
            callback.handleIncomingMidiMessage (nullptr, message);
    }

private:
    SimulatedMidiDevices& owner;
    std::shared_ptr<InputDevice> device;
    juce::MidiInputCallback& callback;
    bool started = false;
};

namespace
{
/** Puts a device into the list in place of any with its identifier. A device that comes back is a
    new device: handles to the old one stay dead. */
template <typename Device>
void replaceDevice (std::vector<std::shared_ptr<Device>>& devices, std::shared_ptr<Device> device)
{
    const auto& identifier = device->info.identifier;

    for (auto& old : devices)
        if (old->info.identifier == identifier)
            old->plugged = false;

    devices.erase (std::remove_if (devices.begin(), devices.end(),
                                   [&] (const auto& d) { return d->info.identifier == identifier; }),
                   devices.end());
    devices.push_back (std::move (device));
}
} // namespace

//==============================================================================
SimulatedMidiDevices::SimulatedMidiDevices() = default;

SimulatedMidiDevices::~SimulatedMidiDevices()
{
    launchpadOutput.reset();

    // A handle still open would call back into this object after it is gone.
    jassert (openHandles.load() == 0);
}

void SimulatedMidiDevices::addOutput (const juce::String& identifier, const juce::String& name)
{
    auto device = std::make_shared<OutputDevice>();
    device->info = juce::MidiDeviceInfo (name, identifier);
    device->model = LaunchpadModel (profileForOutputName (name.toStdString()));

    {
        const std::lock_guard<std::mutex> guard (lock);
        replaceDevice (outputs, std::move (device));
    }

    deviceListBroadcaster.sendSynchronousChangeMessage();
}

void SimulatedMidiDevices::addInput (const juce::String& identifier, const juce::String& name)
{
    auto device = std::make_shared<InputDevice>();
    device->info = juce::MidiDeviceInfo (name, identifier);

    {
        const std::lock_guard<std::mutex> guard (lock);
        replaceDevice (inputs, std::move (device));
    }

    deviceListBroadcaster.sendSynchronousChangeMessage();
}

void SimulatedMidiDevices::unplug (const juce::String& identifier)
{
    if (auto output = findOutput (identifier))
    {
        const std::lock_guard<std::mutex> guard (lock);
        output->plugged = false;
    }

    if (auto input = findInput (identifier))
        input->plugged = false;

    deviceListBroadcaster.sendSynchronousChangeMessage();
}

bool SimulatedMidiDevices::isOutput (const juce::String& identifier) const
{
    return findOutput (identifier) != nullptr;
}
bool SimulatedMidiDevices::isInput (const juce::String& identifier) const
{
    return findInput (identifier) != nullptr;
}

void SimulatedMidiDevices::failSend (const juce::String& outputIdentifier, int n)
{
    if (auto output = findOutput (outputIdentifier))
    {
        const std::lock_guard<std::mutex> guard (lock);
        output->failCountdown = std::max (1, n);
    }
}

void SimulatedMidiDevices::deliver (const juce::String& inputIdentifier, const juce::MidiMessage& message)
{
    auto device = findInput (inputIdentifier);

    if (device == nullptr || ! device->plugged)
        return;

    std::thread midiThread (
        [device, message]
        {
            const std::lock_guard<std::mutex> guard (device->deliveryLock);

            for (auto* handle : device->handles)
                handle->deliverLocked (message);
        });

    midiThread.join();
}

std::vector<juce::MidiMessage> SimulatedMidiDevices::getReceived (const juce::String& outputIdentifier) const
{
    auto output = findOutput (outputIdentifier);
    const std::lock_guard<std::mutex> guard (lock);
    return output != nullptr ? output->received : std::vector<juce::MidiMessage>();
}

LedFrame SimulatedMidiDevices::getPads (const juce::String& outputIdentifier) const
{
    auto output = findOutput (outputIdentifier);
    const std::lock_guard<std::mutex> guard (lock);
    return output != nullptr ? output->model.getPads() : LaunchpadModel().getPads();
}

void SimulatedMidiDevices::sendChangeNotification()
{
    changeBroadcaster.sendSynchronousChangeMessage();
}

juce::Array<juce::MidiDeviceInfo> SimulatedMidiDevices::getOutputDevices()
{
    const std::lock_guard<std::mutex> guard (lock);
    listReads.fetch_add (1);
    juce::Array<juce::MidiDeviceInfo> result;

    for (const auto& device : outputs)
        if (device->plugged)
            result.add (device->info);

    return result;
}

juce::Array<juce::MidiDeviceInfo> SimulatedMidiDevices::getInputDevices()
{
    const std::lock_guard<std::mutex> guard (lock);
    listReads.fetch_add (1);
    juce::Array<juce::MidiDeviceInfo> result;

    for (const auto& device : inputs)
        if (device->plugged)
            result.add (device->info);

    return result;
}

juce::String SimulatedMidiDevices::getLaunchpadOutputIdentifier()
{
    return launchpadIdentifier;
}

MidiDevices::Output* SimulatedMidiDevices::getLaunchpadOutput()
{
    return launchpadOutput.get();
}

void SimulatedMidiDevices::setLaunchpadOutput (const juce::String& identifier)
{
    if (identifier != launchpadIdentifier)
    {
        // Like a device manager: a device that cannot be opened leaves no output chosen.
        launchpadOutput.reset();
        launchpadOutput = identifier.isNotEmpty() ? openOutput (identifier) : nullptr;
        launchpadIdentifier = launchpadOutput != nullptr ? identifier : juce::String();
    }

    changeBroadcaster.sendSynchronousChangeMessage();
}

void SimulatedMidiDevices::reopenLaunchpadOutput()
{
    launchpadOutput.reset();

    if (launchpadIdentifier.isNotEmpty())
        launchpadOutput = openOutput (launchpadIdentifier);
}

void SimulatedMidiDevices::addChangeListener (juce::ChangeListener* listener)
{
    changeBroadcaster.addChangeListener (listener);
}

void SimulatedMidiDevices::removeChangeListener (juce::ChangeListener* listener)
{
    changeBroadcaster.removeChangeListener (listener);
}

void SimulatedMidiDevices::addDeviceListListener (juce::ChangeListener* listener)
{
    deviceListBroadcaster.addChangeListener (listener);
}

void SimulatedMidiDevices::removeDeviceListListener (juce::ChangeListener* listener)
{
    deviceListBroadcaster.removeChangeListener (listener);
}

std::unique_ptr<MidiDevices::Input> SimulatedMidiDevices::openInput (const juce::String& identifier,
                                                                     juce::MidiInputCallback& callback)
{
    auto device = findInput (identifier);

    if (device == nullptr || ! device->plugged)
        return nullptr;

    return std::make_unique<SimulatedInput> (*this, std::move (device), callback);
}

std::unique_ptr<MidiDevices::Output> SimulatedMidiDevices::openOutput (const juce::String& identifier)
{
    auto device = findOutput (identifier);

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (device == nullptr || ! device->plugged)
            return nullptr;
    }

    return std::make_unique<SimulatedOutput> (*this, std::move (device));
}

std::shared_ptr<SimulatedMidiDevices::OutputDevice>
    SimulatedMidiDevices::findOutput (const juce::String& identifier) const
{
    const std::lock_guard<std::mutex> guard (lock);

    for (const auto& device : outputs)
        if (device->info.identifier == identifier)
            return device;

    return nullptr;
}

std::shared_ptr<SimulatedMidiDevices::InputDevice>
    SimulatedMidiDevices::findInput (const juce::String& identifier) const
{
    const std::lock_guard<std::mutex> guard (lock);

    for (const auto& device : inputs)
        if (device->info.identifier == identifier)
            return device;

    return nullptr;
}

void SimulatedMidiDevices::notifyReceived (const juce::String& identifier, const juce::MidiMessage& message)
{
    if (onReceived != nullptr)
        onReceived (identifier, message);
}

} // namespace glim
