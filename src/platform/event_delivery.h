// Events reach the station's callbacks the same way from either provider: a control's
// callback is looked up by name when its event comes (registration may follow the load,
// and a control discarded meanwhile gets nothing), a panel's installed callback wins over
// the name in its resource, and a timer's callback never runs inside itself (a port's
// callback is the serial-port model's). Each provider turns its own events into calls of
// this and says where its controls and panels are.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/platform_panels.h"

namespace kvex {

// A panel's callback: the resource's name, or what the station installed.
struct PanelCallbackSlot {
    std::string name;  // from the resource, bound when an event comes
    PanelCallbackPtr cb = nullptr;
    void* data = nullptr;
    bool installed = false;  // an installed callback, even none, wins over the name

    void install(PanelCallbackPtr c, void* d) {
        cb = c;
        data = d;
        installed = true;
    }
};

class EventDelivery {
public:
    // Look-ups into the provider's own panels; null once the control or panel is gone.
    using CtrlCallbackName = std::function<const std::string*(int panel, int control)>;
    using PanelCallback = std::function<const PanelCallbackSlot*(int panel)>;

    EventDelivery(CtrlCallbackName ctrlCallback, PanelCallback panelCallback)
        : ctrlCallback_(std::move(ctrlCallback)), panelCallback_(std::move(panelCallback)) {}

    // Sees every event just before its callback runs (a provider's record of them).
    std::function<void(int panel, int control, int event, int d1, int d2)> seen;

    // The callback's result; nothing when the control or panel has no callback (any more).
    std::optional<int> control(int panel, int control, int event, int d1, int d2);
    std::optional<int> panel(int panel, int event, int d1, int d2);

    // A timer control's tick. One that comes while its own callback still runs (waiting
    // on the loop) is dropped, not kept for later: a slow tick must not bunch up ticks.
    void tick(int panel, int control);

private:
    CtrlCallbackName ctrlCallback_;
    PanelCallback panelCallback_;
    std::set<std::pair<int, int>> ticking_;
};

}  // namespace kvex
