/*
 * Finds the callback for an event, reports the event to `seen` and runs the callback. control()
 * and panel() ask the provider's look-ups afresh for each event and return nothing when no
 * callback is found. tick() goes through control() and uses ticking_ to block re-entry per timer.
 */
#include "platform/event_delivery.h"

namespace kvex {

namespace {
// Takes `key` out of `set` when the callback is over, however it ends.
template <typename Set>
class Running {
public:
    // The key must not be in the set yet: a nested guard would erase the outer one's entry on
    // leaving.
    Running(Set& set, typename Set::key_type key) : set_(set), key_(std::move(key)) {
        set_.insert(key_);
    }
    ~Running() { set_.erase(key_); }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    Set& set_;
    typename Set::key_type key_;
};
}  // namespace

std::optional<int> EventDelivery::control(int panel, int control, int event, int d1, int d2) {
    const std::string* name = ctrlCallback_(panel, control);
    if (!name || name->empty()) return std::nullopt;
    CtrlCallbackPtr cb = FindCtrlCallback(*name);
    if (!cb) return std::nullopt;
    if (seen) seen(panel, control, event, d1, d2);
    return cb(panel, control, event, nullptr, d1, d2);
}

std::optional<int> EventDelivery::panel(int panel, int event, int d1, int d2) {
    const PanelCallbackSlot* slot = panelCallback_(panel);
    if (!slot) return std::nullopt;
    // Callback and data are copied out of the slot, which is not read again once `seen` or the
    // callback has run.
    PanelCallbackPtr cb = slot->installed ? slot->cb : FindPanelCallback(slot->name);
    void* data = slot->installed ? slot->data : nullptr;
    if (!cb) return std::nullopt;
    if (seen) seen(panel, 0, event, d1, d2);
    return cb(panel, event, data, d1, d2);
}

void EventDelivery::tick(int panel, int control) {
    // The key is panel and control together, so other timers still tick meanwhile.
    if (ticking_.count({panel, control})) return;
    const Running running(ticking_, {panel, control});
    this->control(panel, control, EVENT_TIMER_TICK, 0, 0);
}

}  // namespace kvex
