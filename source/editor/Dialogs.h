#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace glim
{

/** Opens a fixed-size dialog around the content, on the paper background with the system's title bar,
    asynchronously; Escape closes it, and the closed dialog deletes the content. Message thread only. */
void launchDialog (const juce::String& title, std::unique_ptr<juce::Component> content);

/** Closes and deletes every dialog launchDialog opened that is still open, with its content. The
    main window calls it before it goes, as a dialog's content may use what the window owns (the
    audio device manager). Message thread only. */
void closeOpenDialogs();

} // namespace glim
