#include "app/ShutdownDeadline.h"

namespace glim
{

ShutdownDeadline::ShutdownDeadline (int millisecondsToWait, std::function<void()> onExpiredToUse)
    : juce::Thread ("Shut-down deadline")
    , milliseconds (millisecondsToWait)
    , onExpired (std::move (onExpiredToUse))
{
    startThread();
}

ShutdownDeadline::~ShutdownDeadline()
{
    ended.signal();
    stopThread (-1);
}

void ShutdownDeadline::run()
{
    if (! ended.wait (milliseconds))
        onExpired();
}

} // namespace glim
