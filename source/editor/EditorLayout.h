#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's sizes and rows, in pixels, shared by the editor and the panels in its left column. */
namespace glim::EditorLayout
{

constexpr int width = 640;
constexpr int height = 445;
constexpr int leftColumnWidth = 192;
constexpr int tabBarHeight = 36;
constexpr int columnMargin = 14;
constexpr int captionHeight = 14;
constexpr int captionGap = 4;
constexpr int controlHeight = 28;
constexpr int audioRowGap = 14;
constexpr int dawRowGap = 8;
constexpr int pictureInset = 16;

/** One row of the column: a caption, a small gap, then its control; takes them off the top. */
inline void placeRow (juce::Rectangle<int>& area, juce::Component& caption, juce::Component& control)
{
    caption.setBounds (area.removeFromTop (captionHeight));
    area.removeFromTop (captionGap);
    control.setBounds (area.removeFromTop (controlHeight));
}

} // namespace glim::EditorLayout
