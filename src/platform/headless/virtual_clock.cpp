/*
 * Keeps virtual time and the actions scheduled on it. Actions wait in an unsorted list, and each
 * dispatch picks the due ones by time; nothing here moves the clock itself.
 */
#include "platform/headless/virtual_clock.h"

#include <algorithm>
#include <limits>
#include <string>

namespace kvex {

VirtualTimeLimit::VirtualTimeLimit(double t)
    : std::runtime_error(
          "headless event loop passed its virtual-time limit at t=" + std::to_string(t) + " s") {}

void VirtualClock::setQuantum(double s) {
    if (s > 0) quantum_ = s;
}
void VirtualClock::setTimeLimit(double s) { limit_ = s; }

void VirtualClock::at(double t, std::function<void()> action) {
    actions_.push_back(Action{t, actionSeq_++, std::move(action)});
}
void VirtualClock::after(double dt, std::function<void()> action) {
    at(now_ + dt, std::move(action));
}

void VirtualClock::checkLimit() const {
    if (now_ > limit_) throw VirtualTimeLimit(now_);
}

void VirtualClock::runDueActions() {
    // The list is searched afresh each round because an action may add or run others, which
    // invalidates iterators. With equal times the lower sequence number wins, so actions run in
    // the order they were scheduled. One scheduled meanwhile for a time already reached runs in
    // this same call.
    for (;;) {
        auto best = actions_.end();
        for (auto it = actions_.begin(); it != actions_.end(); ++it)
            if (it->time <= now_ && (best == actions_.end() || it->time < best->time ||
                                     (it->time == best->time && it->seq < best->seq)))
                best = it;
        if (best == actions_.end()) break;
        std::function<void()> fn = std::move(best->fn);
        actions_.erase(best);
        fn();
    }
}

double VirtualClock::nextActionTime() const {
    double t = std::numeric_limits<double>::infinity();
    for (const auto& a : actions_) t = std::min(t, a.time);
    return t;
}

}  // namespace kvex
