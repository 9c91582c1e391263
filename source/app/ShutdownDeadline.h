#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace glim
{

/**
    Bounds the shut-down: one that has not ended in its time (a device that hangs on close) runs
    onExpired, which ends the process, instead of keeping a stopping service for the 90 s that
    systemd waits before its SIGKILL. Made when the shut-down starts and destroyed when it has
    ended, by the message thread; onExpired runs on a thread of its own, which waits out the time.
*/
class ShutdownDeadline : private juce::Thread
{
public:
    ShutdownDeadline (int milliseconds, std::function<void()> onExpired);
    ~ShutdownDeadline() override;

private:
    void run() override;

    const int milliseconds;
    const std::function<void()> onExpired;
    juce::WaitableEvent ended;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShutdownDeadline)
};

} // namespace glim
