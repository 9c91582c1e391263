#pragma once

#include <juce_core/juce_core.h>

namespace glim
{

/** Why no window can be shown ("" when an X display opens), found the way JUCE looks for one:
    the window's start-up answers with it at once instead of failing deep in the framework.
    Message thread, before any window exists. */
juce::String findDisplayProblem();

} // namespace glim
