/*
 * Checks DeviceListing, which turns the MIDI outputs, MIDI inputs and audio device types into the
 * lines that --list-devices prints, and gives the audio type names that --audio-device accepts.
 * Each line names a device as the command-line options expect it.
 */
#include "app/DeviceListing.h"

#include <gtest/gtest.h>

#include <algorithm>

using glim::DeviceListing;

TEST (DeviceListing, NamesEachDeviceAsTheCommandLineTakesIt)
{
    using Info = juce::MidiDeviceInfo;
    // Each output is shown by its display name. How it will be driven is read from that name, and
    // any name that is not recognised falls back to the plain driver.
    const juce::Array<Info> outputs{
        Info ("Launchpad S:in", "Launchpad S:in"),
        Info ("Launchpad X LPX MIDI In", "hw:2,0,1"),
        Info ("Launchpad X LPX DAW In", "hw:2,0,0"),
        Info ("Synth", "hw:3,0,0"),
    };
    const juce::Array<Info> inputs{ Info ("Stand-in DAW:mcu", "Stand-in DAW:mcu") };
    // Each audio type gives its name, then the devices that have inputs, then the devices that
    // have outputs. A type with no devices, such as ALSA here, prints no line.
    const std::vector<DeviceListing::AudioType> audio{
        { "JACK", { "system", "Stand-in DAW" }, { "system", "Launchpad S" } },
        { "ALSA", {}, {} },
    };

    // Every output line shows which driver it gets. The DAW In output also gets a hint naming the
    // MIDI In output to choose instead. Every MIDI input is listed as a DAW port. An audio device
    // that appears in both lists is printed once, marked input and output. Empty inputs give an
    // empty list.
    EXPECT_EQ (DeviceListing::makeLines (outputs, inputs, audio),
               juce::StringArray ({
                   "Launchpad output: Launchpad S:in (driven as Launchpad)",
                   "Launchpad output: Launchpad X LPX MIDI In (driven as Launchpad X)",
                   "Launchpad output: Launchpad X LPX DAW In (driven as Launchpad X; its DAW port: choose "
                   "Launchpad X LPX MIDI In)",
                   "Launchpad output: Synth (driven as Launchpad)",
                   "DAW port: Stand-in DAW:mcu",
                   "Audio device: JACK:system (input and output)",
                   "Audio device: JACK:Stand-in DAW (input)",
                   "Audio device: JACK:Launchpad S (output)",
               }));

    EXPECT_TRUE (DeviceListing::makeLines ({}, {}, {}).isEmpty());
}

TEST (DeviceListing, OffersTheAudioDeviceTypesThatTheUsageNames)
{
    // --audio-device is refused for a type not listed here: the usage's example (JACK:system) and
    // the sound servers' types must be among them.
    const auto names = DeviceListing::listAudioTypeNames();

    // Checks only that each of the two types is present, so the list may contain others.
    for (const auto* expected : { "ALSA", "JACK" })
        EXPECT_NE (std::find (names.begin(), names.end(), expected), names.end()) << expected;
}
