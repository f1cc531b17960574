// Automatic reconnect: a running loop whose line was lost reopens the same port and
// repeats the connection sequence, with a growing pause between tries.
#pragma once

#include "link/reconnect_rule.h"

namespace kvex {

// What ended the exchange just made: a lost port, a time-out (timeout_flag or `timedOut`),
// or nothing.
LineTrouble CurrentLineTrouble(bool timedOut);

// Reopens `port` at the rate it ran at and repeats the connection sequence until the line
// check answers; waits ReconnectDelay between tries. STOP (stop_flag) cancels. The status
// lines say what happens. True when the line is back (stop_flag 0 again).
bool ReconnectLine(int port);

enum class AfterTrouble {
    End,          // the loop ends as it always did
    AskAgain,     // a first time-out with reconnecting on: the next request goes out
    Reconnected,  // the line is back: the loop goes on
    Cancelled,    // STOP ended the tries
};

// What a loop does after `trouble` (`timeoutsInARow` includes this one), by
// ShouldReconnect and RetryAfterTimeout with autoreconnect_flag; reconnects when they
// say so.
AfterTrouble HandleLineTrouble(LineTrouble trouble, int timeoutsInARow);

}  // namespace kvex
