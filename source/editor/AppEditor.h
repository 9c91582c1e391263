#pragma once

#include "core/LedGrid.h"
#include "editor/DawWarnings.h"
#include "editor/DeviceChoosers.h"
#include "editor/EditorServices.h"
#include "editor/LookAndFeel_Fernhollow.h"
#include "editor/MeterControls.h"
#include "editor/ModeTab.h"
#include "editor/PadView.h"
#include "core/WakeSignal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace glim
{

class AppProcessor;

/**
    The processor's editor, the application's only view: the title, the mode tabs, and the panels
    it lays out — the device choosers and, by mode, the audio meter's controls or the DAW-mode
    warnings in the left column, the picture of the pads with the orientation selector on the
    right. A 16 ms tick follows the parameters and the device lists and hands the picture its
    frame; only what changed is repainted, so a tick on which nothing changed paints nothing.
    After half a second of such ticks in Audio Meter mode the tick rests until the processor's
    wake signal (the meter moved, a parameter changed) or a device list change starts it again.

    Message thread only.
*/
class AppEditor : public juce::AudioProcessorEditor, public juce::Timer, private WakeSignal::Listener
{
public:
    static constexpr int tickMs = 16;
    static constexpr int stillTicksBeforeResting = 30;

    explicit AppEditor (AppProcessor& processor, EditorServices services = {});
    ~AppEditor() override;

    void resized() override;
    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

private:
    friend class AppEditorTestAccess;

    void wakeSignalled() override;

    /** Does a tick's work; returns true when anything changed. */
    bool refresh();

    /** Rests the tick unless something changed meanwhile. */
    void rest();

    void applyMode (int mode);
    void updateTabs (int mode);
    int currentMode() const;

    /** The frame the picture shows: the DAW's in DAW mode, else the meter's, never rotated. */
    LedFrame pictureFrame (int mode, int style) const;

    AppProcessor& appProcessor; // the base class keeps it as a plain AudioProcessor
    const EditorServices services;

    // Read on every tick: looked up once.
    const std::atomic<float>& modeValue;
    const std::atomic<float>& styleValue;
    const std::atomic<float>& orientationValue;

    LookAndFeel_Fernhollow lookAndFeel;
    ModeTab audioTab;
    ModeTab dawTab;
    DeviceChoosers deviceChoosers;
    MeterControls meterControls;
    DawWarnings dawWarnings;
    PadView padView;
    juce::Image titleCache;
    int shownMode = -1;
    int shownStyle = -1;
    int stillTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppEditor)
};

} // namespace glim
