// Automatic reconnect: a running loop whose line was lost reopens the same port and
// repeats the connection sequence, with a growing pause between tries.
#pragma once

#include <functional>

#include "link/reconnect_rule.h"

namespace kvex {

// What ended the exchange just made: a lost port, a time-out (timeout_flag or `timedOut`),
// or nothing.
LineTrouble CurrentLineTrouble(bool timedOut);

// Who may end the tries. A running loop is cancelled by STOP (stop_flag, cleared when the
// tries begin). The timer recorder runs while no loop does (stop_flag stays 1), so it
// brings its own check and the status lines name it; stop_flag is then left alone.
struct ReconnectCancel {
    std::function<bool()> cancelled;  // empty: STOP
    const char* how = "STOP cancels";
};

// Reopens `port` at the rate it ran at and repeats the connection sequence until the line
// check answers; waits ReconnectDelay between tries. `cancel` ends the tries. The status
// lines say what happens. True when the line is back (for a loop: stop_flag 0 again).
bool ReconnectLine(int port, const ReconnectCancel& cancel = ReconnectCancel());

enum class AfterTrouble {
    End,          // the loop ends as it always did
    AskAgain,     // a first time-out with reconnecting on: the next request goes out
    Reconnected,  // the line is back: the loop goes on
    Cancelled,    // STOP (or the given cancel) ended the tries
};

// What a loop does after `trouble` (`timeoutsInARow` includes this one), by
// ShouldReconnect and RetryAfterTimeout with autoreconnect_flag; reconnects when they
// say so.
AfterTrouble HandleLineTrouble(LineTrouble trouble, int timeoutsInARow,
                               const ReconnectCancel& cancel = ReconnectCancel());

}  // namespace kvex
