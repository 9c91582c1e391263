#pragma once

#include <juce_core/juce_core.h>

namespace glim
{

/** Whether an X display opens, looked for the way JUCE looks for one; if not, fails with why no
    window can be shown: the window's start-up answers with it at once instead of failing deep in
    the framework. Message thread, before any window exists. */
juce::Result checkDisplay();

} // namespace glim
