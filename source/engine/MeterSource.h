#pragma once

#include "core/LedMessage.h"

#include <vector>

namespace glim
{

/**
    What the engine asks of the audio meter that feeds the Launchpad: its queue of messages, a
    pause while the DAW drives the pads, a full repaint, and the user's choices of mode and
    orientation. Every call comes from the message thread.
*/
class MeterSource
{
public:
    virtual ~MeterSource() = default;

    /** Hands every queued message to the caller, oldest first; `into` loses its old contents. */
    virtual void takeOutgoing (std::vector<LedMessage>& into) = 0;

    /** True when messages wait to be taken. */
    virtual bool hasOutgoing() const = 0;

    /** While suspended the meter sends nothing and resumes with its picture unknown. */
    virtual void setSuspended (bool shouldBeSuspended) = 0;

    /** The next frame sends every pad, as after a takeover. */
    virtual void requestFullRepaint() = 0;

    /** True when the user chose DAW Meter mode. */
    virtual bool isDawModeChosen() const = 0;

    /** The chosen orientation, 0..3. */
    virtual int getOrientation() const = 0;
};

} // namespace glim
