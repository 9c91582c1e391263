#include "editor/DeviceChoosers.h"

#include "editor/EditorLayout.h"
#include "editor/EditorText.h"
#include "engine/LaunchpadEngine.h"

namespace glim
{

namespace
{
constexpr int noneItemId = 1;
constexpr int firstDeviceItemId = 2;
constexpr int rowHeight =
    EditorLayout::captionHeight + EditorLayout::captionGap + EditorLayout::controlHeight;

const auto* const dawPortNameKey = LaunchpadEngine::dawPortNameKey;

/** Remembers the devices' names. False when they are the known ones and the combo is filled: an
    unchanged list keeps the user's view, but the first build always runs so that "(None)" shows. */
bool takeChangedNames (const juce::Array<juce::MidiDeviceInfo>& list, juce::StringArray& knownNames,
                       const juce::ComboBox& combo)
{
    juce::StringArray names;

    for (const auto& device : list)
        names.add (device.name);

    if (names == knownNames && combo.getNumItems() > 0)
        return false;

    knownNames = names;
    return true;
}

/** Refills a device chooser: "(None)", then every named device under an id that follows its place
    in the list; selects the last device `isCurrent` accepts, else "(None)". */
template <typename IsCurrent>
void fillDeviceCombo (juce::ComboBox& combo, const juce::Array<juce::MidiDeviceInfo>& list,
                      IsCurrent isCurrent)
{
    combo.clear (juce::dontSendNotification);
    combo.addItem ("(None)", noneItemId);
    auto selected = noneItemId;

    for (int i = 0; i < list.size(); ++i)
    {
        if (list[i].name.isNotEmpty())
            combo.addItem (list[i].name, i + firstDeviceItemId);

        if (isCurrent (list[i]))
            selected = i + firstDeviceItemId;
    }

    combo.setSelectedId (selected, juce::dontSendNotification);
}

/** A chooser is worked with the mouse only: it never takes the keyboard focus, so that no arrow key
    can change a device that the user did not click. */
void setUpChooser (juce::ComboBox& combo)
{
    combo.setJustificationType (juce::Justification::centred);
    combo.setWantsKeyboardFocus (false);
    combo.setMouseClickGrabsKeyboardFocus (false);
}
} // namespace

DeviceChoosers::DeviceChoosers (MidiDevices* devicesToUse, juce::PropertiesFile* settingsToUse)
    : devices (devicesToUse)
    , settings (settingsToUse)
{
    setInterceptsMouseClicks (false, true);

    setupSectionLabel (launchpadLabel, "Launchpad");
    addAndMakeVisible (launchpadLabel);
    setUpChooser (launchpadCombo);
    refreshLaunchpadList();
    launchpadCombo.onChange = [this] { launchpadChosen(); };
    addAndMakeVisible (launchpadCombo);

    setupSectionLabel (portLabel, "Virtual MIDI Port");
    addAndMakeVisible (portLabel);
    setUpChooser (portCombo);
    refreshPortList();
    portCombo.onChange = [this] { portChosen(); };
    addAndMakeVisible (portCombo);

    if (devices != nullptr)
        devices->addDeviceListListener (this);
}

DeviceChoosers::~DeviceChoosers()
{
    if (devices != nullptr)
        devices->removeDeviceListListener (this);
}

void DeviceChoosers::changeListenerCallback (juce::ChangeBroadcaster*)
{
    deviceListChanged();

    if (onListsChanged)
        onListsChanged();
}

void DeviceChoosers::deviceListChanged() noexcept
{
    outputsChanged.store (true);
    inputsChanged.store (true);
}

bool DeviceChoosers::refreshChangedLists()
{
    auto read = false;

    if (outputsChanged.exchange (false))
    {
        refreshLaunchpadList();
        read = true;
    }

    // The port list follows only while its row shows.
    if (portCombo.isVisible() && inputsChanged.exchange (false))
    {
        refreshPortList();
        read = true;
    }

    return read;
}

void DeviceChoosers::setPortRowVisible (bool shouldBeVisible)
{
    portLabel.setVisible (shouldBeVisible);
    portCombo.setVisible (shouldBeVisible);
}

void DeviceChoosers::place (juce::Rectangle<int>& column, bool withPortRow)
{
    portRowLaidOut = withPortRow;
    const auto height = withPortRow ? 2 * rowHeight + EditorLayout::dawRowGap : rowHeight;
    const auto area = column.removeFromTop (height);

    // The bounds may stay the same while the rows change.
    if (area == getBounds())
        resized();
    else
        setBounds (area);
}

void DeviceChoosers::resized()
{
    auto rows = getLocalBounds();
    EditorLayout::placeRow (rows, launchpadLabel, launchpadCombo);

    if (portRowLaidOut)
    {
        rows.removeFromTop (EditorLayout::dawRowGap);
        EditorLayout::placeRow (rows, portLabel, portCombo);
    }
}

void DeviceChoosers::refreshLaunchpadList()
{
    const auto list = devices != nullptr ? devices->getOutputDevices() : juce::Array<juce::MidiDeviceInfo>();

    if (! takeChangedNames (list, knownOutputNames, launchpadCombo))
        return;

    const auto current = devices != nullptr ? devices->getLaunchpadOutputIdentifier() : juce::String();
    fillDeviceCombo (launchpadCombo, list,
                     [&current] (const juce::MidiDeviceInfo& device)
                     { return device.identifier == current; });
}

void DeviceChoosers::refreshPortList()
{
    const auto list = devices != nullptr ? devices->getInputDevices() : juce::Array<juce::MidiDeviceInfo>();

    if (! takeChangedNames (list, knownInputNames, portCombo))
        return;

    const auto current = settings != nullptr ? settings->getValue (dawPortNameKey) : juce::String();

    // The port is remembered by name: identifiers of virtual ports change between sessions.
    fillDeviceCombo (portCombo, list,
                     [&current] (const juce::MidiDeviceInfo& device) { return device.name == current; });
}

void DeviceChoosers::launchpadChosen()
{
    if (devices == nullptr)
        return;

    const auto id = launchpadCombo.getSelectedId();

    if (id == noneItemId)
    {
        devices->setLaunchpadOutput ({});
        return;
    }

    // The list may have changed since the combo was filled: only an index still in range counts.
    const auto list = devices->getOutputDevices();
    const auto index = id - firstDeviceItemId;

    if (juce::isPositiveAndBelow (index, list.size()))
        devices->setLaunchpadOutput (list[index].identifier);
}

void DeviceChoosers::portChosen()
{
    if (settings == nullptr)
        return;

    const auto id = portCombo.getSelectedId();

    if (id == noneItemId)
    {
        settings->setValue (dawPortNameKey, juce::String());
    }
    else if (devices != nullptr)
    {
        const auto list = devices->getInputDevices();
        const auto index = id - firstDeviceItemId;

        if (juce::isPositiveAndBelow (index, list.size()))
            settings->setValue (dawPortNameKey, list[index].name);
    }

    settings->saveIfNeeded();
}

} // namespace glim
