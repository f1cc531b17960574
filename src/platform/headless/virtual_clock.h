// The headless clock: virtual time that only moves when the loop, a wait or a test moves
// it, and the test's actions scheduled on it.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace kvex {

struct VirtualTimeLimit : std::runtime_error {
    explicit VirtualTimeLimit(double t);
};

class VirtualClock {
public:
    double now() const { return now_; }
    void setQuantum(double seconds);
    void setTimeLimit(double virtualSeconds);  // default 3600 s
    // Runs `action` from the first dispatch at or after virtual time t (or now + dt).
    void at(double t, std::function<void()> action);
    void after(double dt, std::function<void()> action);
    size_t pendingActions() const { return actions_.size(); }

protected:
    friend class PeerPorts;
    // Past the limit every dispatch throws, so a loop that never ends fails a test.
    void checkLimit() const;
    // Scheduled actions that are due, oldest first; each is removed before it runs
    // because it may dispatch events itself.
    void runDueActions();
    double nextActionTime() const;

    double now_ = 0;
    double quantum_ = 0.001;
    double limit_ = 3600;

private:
    struct Action {
        double time;
        uint64_t seq;
        std::function<void()> fn;
    };
    std::vector<Action> actions_;
    uint64_t actionSeq_ = 0;
};

}  // namespace kvex
