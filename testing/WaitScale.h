#pragma once

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GLIMMERBAR_SLOW_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define GLIMMERBAR_SLOW_SANITIZER 1
#endif

/** How much longer a wait may take in this build: ThreadSanitizer slows threads down several
    times over, and a deadline that a Release build meets with room to spare would be missed
    (the tests' waits, the test JACK servers' client timeout). */
namespace glim::testing_support
{
#ifdef GLIMMERBAR_SLOW_SANITIZER
constexpr int waitScale = 10;
#else
constexpr int waitScale = 1;
#endif
} // namespace glim::testing_support
