#pragma once

#include <juce_graphics/juce_graphics.h>

/** The application's fixed colours, kept in one place so that every view draws with the same ones. */
namespace glim::Palette
{

/** Backgrounds of the editor, its widgets and dialogs. */
inline const juce::Colour paper{ 0xfff5f3ee };

/** Text, the knob's pointer and the plate under the pads. */
inline const juce::Colour ink{ 0xff1a1a18 };

/** Captions, footers, arrows and other secondary text. */
inline const juce::Colour mutedInk{ 0xff8a8a82 };

/** Rules, outlines and tracks. */
inline const juce::Colour rule{ 0xffd4d2c8 };

/** The fill of hovered, pressed and toggled buttons and of the highlighted menu item. */
inline const juce::Colour highlight{ 0xffe8e6de };

/** The one green: the chosen mode, key words, the knob's value and the chosen orientation. */
inline const juce::Colour accent{ 0xff1a6e4a };

/** Clickable links. */
inline const juce::Colour link{ 0xff4488ee };

} // namespace glim::Palette
