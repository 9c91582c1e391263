#pragma once

#include "core/WakeSignal.h"

#include <functional>

namespace glim
{

/**
    Turns Ctrl-C, SIGTERM and SIGHUP (the terminal closing) into the same quit request as the
    window's close button, on the message thread. JUCE's own SIGINT handler quits without the
    orderly shut-down, and SIGTERM and SIGHUP end the process at once. Woken by the signal handler
    rather than polling, so it costs nothing while the app runs. A second signal, while the
    shut-down runs or hangs, ends the process at once the way the signal does by default.

    Made first thing at start-up, so that a signal during start-up ends the app in order too, and
    destroyed first thing at shut-down, which gives the signals their default dispositions back:
    a signal during the rest of the shut-down ends the process at once. The handlers restart
    other threads' interrupted system calls (libjack's reads) instead of failing them with EINTR.
    One at a time. Message thread.
*/
class QuitSignalWatcher : private WakeSignal::Listener
{
public:
    explicit QuitSignalWatcher (std::function<void()> onQuitRequested);
    ~QuitSignalWatcher() override;

private:
    void wakeSignalled() override;

    std::function<void()> onQuitRequested;
    WakeSignal wake;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitSignalWatcher)
};

} // namespace glim
