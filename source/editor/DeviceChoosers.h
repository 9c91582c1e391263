#pragma once

#include "devices/MidiDevices.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace glim
{

/**
    The device rows at the top of the left column: the Launchpad output chooser, and in DAW Meter
    mode the virtual port chooser below it. The device lists are read only after the device layer
    says that they changed, and a chooser is filled again only when its names differ; a choice goes
    to the device layer (the Launchpad, by identifier) or to the settings (the port, by name).

    Message thread only, except deviceListChanged, which any thread may call.
*/
class DeviceChoosers : public juce::Component, private juce::ChangeListener
{
public:
    /** Either may be null: the choosers then list nothing and a choice does nothing. */
    DeviceChoosers (MidiDevices* devices, juce::PropertiesFile* settings);
    ~DeviceChoosers() override;

    /** Notes that the device lists changed; the next refresh reads them. Any thread. */
    void deviceListChanged() noexcept;

    /** Refills the choosers whose list was noted as changed (the port's only while it shows).
        Returns true when a list was read. */
    bool refreshChangedLists();

    /** Called on the message thread when the device layer says that the lists changed. */
    std::function<void()> onListsChanged;

    /** Shows or hides the port's row. */
    void setPortRowVisible (bool shouldBeVisible);

    /** Takes the rows off the top of the column (the port's only when asked) and lays them out there. */
    void place (juce::Rectangle<int>& column, bool withPortRow);

    void resized() override;

    juce::Label launchpadLabel;
    juce::ComboBox launchpadCombo;
    juce::Label portLabel;
    juce::ComboBox portCombo;

private:
    void refreshLaunchpadList();
    void refreshPortList();
    void launchpadChosen();
    void portChosen();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    MidiDevices* const devices;
    juce::PropertiesFile* const settings;
    juce::StringArray knownOutputNames;
    juce::StringArray knownInputNames;
    bool portRowLaidOut = false;
    std::atomic<bool> outputsChanged{ false };
    std::atomic<bool> inputsChanged{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceChoosers)
};

} // namespace glim
