/*
 * Tells in advance whether an X display opens, on Linux and BSD only. It loads libX11 at run time
 * and tries XOpenDisplay up to three times, 100 ms apart, on DISPLAY or on ":0.0" when DISPLAY is
 * unset. It closes any display it got and unloads the library; on other platforms it always
 * succeeds.
 */
#include "app/DisplayCheck.h"

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#endif

namespace glim
{

juce::Result checkDisplay()
{
#if JUCE_LINUX || JUCE_BSD
    const auto* variable = std::getenv ("DISPLAY");
    const juce::String name = variable != nullptr && *variable != 0 ? variable : ":0.0";
    const auto where = "cannot open display \"" + name + "\""
                       + (variable == nullptr || *variable == 0 ? " (DISPLAY is not set)" : "");

    // Loading with dlopen turns a missing libX11 into a failure message; RTLD_LOCAL keeps its
    // symbols from resolving other libraries' references.
    auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (library == nullptr)
        return juce::Result::fail (where + ": libX11 is not available");

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay"));
    void* display = nullptr;

    // As JUCE does: opening the display may fail once where a second try succeeds.
    for (int attempt = 0; attempt < 3 && display == nullptr && openDisplay != nullptr; ++attempt)
    {
        if (attempt > 0)
            juce::Thread::sleep (100);

        display = openDisplay (name.toRawUTF8());
    }

    if (display != nullptr && closeDisplay != nullptr)
        closeDisplay (display);

    dlclose (library);
    return display != nullptr ? juce::Result::ok() : juce::Result::fail (where);
#else
    return juce::Result::ok();
#endif
}

} // namespace glim
