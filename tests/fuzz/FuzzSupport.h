#pragma once

// Shared by the fuzz targets: JUCE's message manager, a private HOME, and a check that stops the
// run on a broken property (libFuzzer keeps the input that did it).
#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

/** The entry point every target defines, called by libFuzzer or by the plain replay. */
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace fuzz
{
/** Sets HOME to a fresh folder (removed at exit) and makes the message manager, once per
    process. The manager is never destroyed: JUCE's shut-down would run after other static
    objects have gone, and libFuzzer ends the process from places that cannot return. */
inline void initialiseJuce()
{
    static const bool done = []
    {
        static char home[] = "/tmp/glimmerbar-fuzz-home-XXXXXX";

        if (mkdtemp (home) != nullptr)
        {
            setenv ("HOME", home, 1);
            std::atexit ([] { std::filesystem::remove_all (home); });
        }

        static auto* juce = new juce::ScopedJuceInitialiser_GUI();
        return juce != nullptr;
    }();
    (void) done;
}

inline void check (bool condition, const char* what)
{
    if (condition)
        return;

    std::fprintf (stderr, "property broken: %s\n", what);
    std::abort();
}
} // namespace fuzz
