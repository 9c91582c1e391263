#pragma once

// Shared by the editor's tests: a fake MIDI device layer, a processor wired to it and to a
// temporary settings file, and helpers to send components mouse events.

#include "editor/AppEditor.h"
#include "devices/MidiDevices.h"
#include "processor/AppProcessor.h"
#include "testing/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace glim
{

/** Reaches the editor's controls and painted areas. */
class AppEditorTestAccess
{
public:
    explicit AppEditorTestAccess (AppEditor& e)
        : editor (e)
    {
    }

    juce::ComboBox& launchpadCombo() { return editor.deviceChoosers.launchpadCombo; }
    juce::Label& launchpadLabel() { return editor.deviceChoosers.launchpadLabel; }
    ModeTab& audioTab() { return editor.audioTab; }
    ModeTab& dawTab() { return editor.dawTab; }
    juce::TextButton& audioSettingsButton() { return editor.meterControls.audioSettingsButton; }
    juce::ComboBox& styleCombo() { return editor.meterControls.styleCombo; }
    Knob& boostKnob() { return editor.meterControls.boostKnob; }
    juce::Label& styleLabel() { return editor.meterControls.styleLabel; }
    juce::Label& boostLabel() { return editor.meterControls.boostLabel; }
    MonoButton& monoButton() { return editor.meterControls.monoButton; }
    juce::ComboBox& portCombo() { return editor.deviceChoosers.portCombo; }
    juce::Label& portLabel() { return editor.deviceChoosers.portLabel; }
    PadView& padView() { return editor.padView; }

    /** A control's bounds in the editor's coordinates, wherever it sits among the editor's panels. */
    juce::Rectangle<int> boundsOf (const juce::Component& control) const
    {
        return editor.getLocalArea (&control, control.getLocalBounds());
    }

    /** The warnings' area in the editor's coordinates; empty while they are not shown. */
    juce::Rectangle<int> warningArea() const
    {
        return editor.dawWarnings.isVisible() ? editor.dawWarnings.getBounds() : juce::Rectangle<int>();
    }

    /** The help link's area in the editor's coordinates; empty while it is not drawn. */
    juce::Rectangle<float> moreHelpArea() const
    {
        const auto link = editor.dawWarnings.getLinkArea();

        if (warningArea().isEmpty() || link.isEmpty())
            return {};

        return link + editor.dawWarnings.getPosition().toFloat();
    }

    juce::Rectangle<float> orientationArea (int group) const
    {
        return editor.padView.getGroupAreas()[(size_t) group] + editor.padView.getPosition().toFloat();
    }

    /** The controls shown only in Audio Meter mode, and only in DAW Meter mode. */
    std::vector<juce::Component*> audioModeControls()
    {
        return { &styleCombo(), &styleLabel(),          &boostKnob(),
                 &boostLabel(), &audioSettingsButton(), &monoButton() };
    }
    std::vector<juce::Component*> dawModeControls() { return { &portCombo(), &portLabel() }; }

private:
    AppEditor& editor;
};

} // namespace glim

namespace editor_test
{

inline juce::MidiDeviceInfo device (const juce::String& name, const juce::String& identifier)
{
    return juce::MidiDeviceInfo (name, identifier);
}

/** A MIDI device layer with lists set by the test; it records the Launchpad choices. */
class FakeMidiDevices : public glim::MidiDevices
{
public:
    juce::Array<juce::MidiDeviceInfo> outputs;
    juce::Array<juce::MidiDeviceInfo> inputs;
    juce::String launchpadIdentifier;
    juce::StringArray chosenOutputs;

    int listReads = 0;

    juce::Array<juce::MidiDeviceInfo> getOutputDevices() override
    {
        ++listReads;
        return outputs;
    }
    juce::Array<juce::MidiDeviceInfo> getInputDevices() override
    {
        ++listReads;
        return inputs;
    }
    juce::String getLaunchpadOutputIdentifier() override { return launchpadIdentifier; }
    Output* getLaunchpadOutput() override { return nullptr; }

    void setLaunchpadOutput (const juce::String& identifier) override
    {
        chosenOutputs.add (identifier);
        launchpadIdentifier = identifier;
    }

    void reopenLaunchpadOutput() override {}

    void addChangeListener (juce::ChangeListener*) override {}
    void removeChangeListener (juce::ChangeListener*) override {}
    void addDeviceListListener (juce::ChangeListener* listener) override { listListeners.add (listener); }
    void removeDeviceListListener (juce::ChangeListener* listener) override
    {
        listListeners.removeFirstMatchingValue (listener);
    }

    /** Tells the listeners that the lists changed, as the device layer does when a device comes or goes. */
    void notifyDeviceListChanged()
    {
        for (auto* listener : listListeners)
            listener->changeListenerCallback (nullptr);
    }

    juce::Array<juce::ChangeListener*> listListeners;

    std::unique_ptr<Input> openInput (const juce::String&, juce::MidiInputCallback&) override
    {
        return nullptr;
    }
    std::unique_ptr<Output> openOutput (const juce::String&) override { return nullptr; }
};

/** A processor, and services made of fake devices, a temporary DAW-mode settings file, a settable
    Audio Settings handler and a settable DAW picture; the editor is made on demand. */
struct EditorFixture
{
    EditorFixture()
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = -1;
        settings = std::make_unique<juce::PropertiesFile> (settingsFile.getFile(), options);

        services.devices = &midi;
        services.settings = settings.get();
        services.openAudioSettings = [this]
        {
            if (onOpenAudioSettings)
                onOpenAudioSettings();
        };
        services.dawPicture = [this] { return dawFrame; };
    }

    ~EditorFixture() { editor.reset(); }

    glim::AppEditor& makeEditor()
    {
        editor = std::make_unique<glim::AppEditor> (processor, services);
        editor->setVisible (true);
        access = std::make_unique<glim::AppEditorTestAccess> (*editor);
        return *editor;
    }

    void setParameter (const char* id, const juce::var& value)
    {
        processor.parameters.getParameterAsValue (id) = value;
    }

    float parameter (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

    FakeMidiDevices midi;
    glim::AppProcessor processor;
    juce::TemporaryFile settingsFile{ ".mcu" };
    std::unique_ptr<juce::PropertiesFile> settings;
    std::function<void()> onOpenAudioSettings;
    glim::LedFrame dawFrame{};
    glim::EditorServices services;
    std::unique_ptr<glim::AppEditor> editor;
    std::unique_ptr<glim::AppEditorTestAccess> access;
};

inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                             &component, now, position, now, 1, false);
}

/** The deepest component under a position of `top`, and the position in its own coordinates:
    where the window would send a mouse event. */
inline std::pair<juce::Component*, juce::Point<float>> targetAt (juce::Component& top,
                                                                 juce::Point<float> position)
{
    auto* target = top.getComponentAt (position);

    if (target == nullptr)
        target = &top;

    return { target, target->getLocalPoint (&top, position) };
}

/** A mouse release, a move and an exit at a position of `top`, given to the component under it. */
inline void mouseUpAt (juce::Component& top, juce::Point<float> position)
{
    const auto [target, local] = targetAt (top, position);
    target->mouseUp (mouseAt (*target, local));
}

inline void mouseMoveAt (juce::Component& top, juce::Point<float> position)
{
    const auto [target, local] = targetAt (top, position);
    target->mouseMove (mouseAt (*target, local));
}

inline void mouseExitAt (juce::Component& top, juce::Point<float> position)
{
    const auto [target, local] = targetAt (top, position);
    target->mouseExit (mouseAt (*target, local));
}

/** Whether the pointer shows a pointing hand at a position of `top`: the cursor of the component under it. */
inline bool pointingHandAt (juce::Component& top, juce::Point<float> position)
{
    return targetAt (top, position).first->getMouseCursor() == juce::MouseCursor::PointingHandCursor;
}

/** The first and last whole-pixel mouse positions inside an area (events carry whole pixels). */
inline juce::Point<float> firstPixelIn (juce::Rectangle<float> r)
{
    return { std::ceil (r.getX()), std::ceil (r.getY()) };
}
inline juce::Point<float> lastPixelIn (juce::Rectangle<float> r)
{
    return { std::ceil (r.getRight()) - 1.0f, std::ceil (r.getBottom()) - 1.0f };
}

/** Whole-pixel positions just outside an area: left, above, right and below. */
inline std::array<juce::Point<float>, 4> pixelsAround (juce::Rectangle<float> r)
{
    const auto first = firstPixelIn (r);
    const auto last = lastPixelIn (r);
    return { { first.translated (-1.0f, 0.0f), first.translated (0.0f, -1.0f), last.translated (1.0f, 0.0f),
               last.translated (0.0f, 1.0f) } };
}

} // namespace editor_test
