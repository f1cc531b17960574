// When a loop reconnects and how long it waits between tries.
#include "link/reconnect_rule.h"

#include <gtest/gtest.h>

using namespace kvex;

namespace {

TEST(ReconnectRule, PauseStartsAtHalfASecondDoublesAndStopsAtTenSeconds) {
    // The pause is 0.5 s times two to the power of the attempt. Attempt 5 would give 16 s and is
    // held at 10, and attempt 100000 shows that the growth cannot overflow.
    const struct {
        int attempt;
        double seconds;
    } cases[] = {{0, 0.5},  {1, 1.0},  {2, 2.0},   {3, 4.0},      {4, 8.0},
                 {5, 10.0}, {6, 10.0}, {50, 10.0}, {100000, 10.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ReconnectDelay(c.attempt), c.seconds) << c.attempt;
}

TEST(ReconnectRule, ReconnectsOnlyWhenOnAndTheLineIsLost) {
    // With the option off both answers are no. A lost port reconnects at once, a time-out only
    // from kTimeoutsBeforeReconnect on.
    const struct {
        bool enabled;
        LineTrouble trouble;
        int timeouts;
        bool reconnect;
        bool retry;  // ask again without reconnecting
    } cases[] = {
        {false, LineTrouble::PortLost, 0, false, false},
        {false, LineTrouble::Timeout, 1, false, false},
        {false, LineTrouble::Timeout, 5, false, false},
        {false, LineTrouble::None, 0, false, false},
        {true, LineTrouble::PortLost, 0, true, true},
        {true, LineTrouble::Timeout, 1, false, true},
        {true, LineTrouble::Timeout, kTimeoutsBeforeReconnect, true, false},
        {true, LineTrouble::Timeout, kTimeoutsBeforeReconnect + 3, true, false},
        {true, LineTrouble::None, 0, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShouldReconnect(c.enabled, c.trouble, c.timeouts), c.reconnect)
            << c.enabled << " " << static_cast<int>(c.trouble) << " " << c.timeouts;
        // This rule is not told the kind of trouble, so a lost port with 0 time-outs gets yes from
        // both. Retry alone therefore does not mean that the port is usable.
        EXPECT_EQ(RetryAfterTimeout(c.enabled, c.timeouts), c.retry)
            << c.enabled << " " << c.timeouts;
    }
}

}  // namespace
