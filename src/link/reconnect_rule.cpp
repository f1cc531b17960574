/*
 * Holds the reconnect rules as functions of their arguments alone, so the same input gives the
 * same answer.
 */
#include "link/reconnect_rule.h"

namespace kvex {

namespace {
constexpr double kFirstDelay = 0.5;
constexpr double kLongestDelay = 10.0;
}  // namespace

double ReconnectDelay(int attempt) {
    double delay = kFirstDelay;
    // Tries 0 to 5 give 0.5, 1, 2, 4, 8 and 10 s; stopping at the limit keeps a high try number
    // from doubling on without end.
    for (int i = 0; i < attempt && delay < kLongestDelay; ++i) delay *= 2;
    return delay < kLongestDelay ? delay : kLongestDelay;
}

bool ShouldReconnect(bool enabled, LineTrouble trouble, int timeoutsInARow) {
    if (!enabled) return false;
    switch (trouble) {
        case LineTrouble::PortLost:
            return true;
        case LineTrouble::Timeout:
            return timeoutsInARow >= kTimeoutsBeforeReconnect;
        case LineTrouble::None:
            return false;
    }
    return false;
}

bool RetryAfterTimeout(bool enabled, int timeoutsInARow) {
    return enabled && timeoutsInARow < kTimeoutsBeforeReconnect;
}

}  // namespace kvex
