// When a loop whose line went away reconnects, and how long it waits between tries.
// Pure rules: no port, no clock.
#pragma once

namespace kvex {

// What ended a loop's exchange.
enum class LineTrouble {
    None,      // a reply came, or the operator stopped
    Timeout,   // a request went unanswered
    PortLost,  // the port's device went away
};

// Time-outs in a row after which the line counts as lost. A RUN's silence limit spans two
// reply waits and counts as this many.
constexpr int kTimeoutsBeforeReconnect = 2;

// Seconds to wait before try `attempt` (0 the first): 0.5 s, doubling, at most 10 s.
double ReconnectDelay(int attempt);

// Whether to reconnect: only when switched on, at once for a lost port, after
// kTimeoutsBeforeReconnect time-outs in a row (`timeoutsInARow` includes this one).
bool ShouldReconnect(bool enabled, LineTrouble trouble, int timeoutsInARow);

// Whether a loop that met a time-out goes on asking instead of ending: switched on and
// not yet enough time-outs in a row to call the line lost.
bool RetryAfterTimeout(bool enabled, int timeoutsInARow);

}  // namespace kvex
