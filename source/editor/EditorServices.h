#pragma once

#include "core/LedGrid.h"
#include "devices/MidiDevices.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace glim
{

/**
    What the editor needs from the application around it, handed in by the main window. Every
    part may be missing (a plug-in host, a test): the editor then shows no devices, stores no port
    and paints a dark DAW picture. Message thread.
*/
struct EditorServices
{
    /** The MIDI device layer the choosers list and choose from. */
    MidiDevices* devices = nullptr;

    /** The settings file that keeps the DAW port's name. */
    juce::PropertiesFile* settings = nullptr;

    /** Opens the Audio Settings dialog. */
    std::function<void()> openAudioSettings;

    /** The DAW Meter picture as the device shows it, never rotated. */
    std::function<LedFrame()> dawPicture;
};

} // namespace glim
