#include "platform/headless/headless.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/headless/headless_impl.h"

namespace kvex {

using namespace headless_detail;

// VirtualClock is the first base class, so it is already built when PeerPorts is given a reference
// to it.
HeadlessProvider::HeadlessProvider()
    : PeerPorts(static_cast<VirtualClock&>(*this)),
      delivery_(
          [this](int panel, int control) {
              const Control* c = findCtrl(panel, control);
              return c ? &c->callback : nullptr;
          },
          [this](int panel) {
              const Panel* p = findPanel(panel);
              return p ? &p->callback : nullptr;
          }) {
    delivery_.seen = [this](int panel, int control, int event, int d1, int d2) {
        // Keeps the log bounded. Dropping the older half in one go avoids shifting the whole
        // vector for each further event, but positions in events() change when it happens.
        if (events_.size() >= kMaxEventRecords)
            events_.erase(events_.begin(), events_.begin() + kMaxEventRecords / 2);
        events_.push_back(EventRecord{now_, panel, control, event, d1, d2});
    };
}

HeadlessProvider::~HeadlessProvider() {
    // Uninstalls only while this provider is still the installed one, so another that has since
    // taken its place stays.
    if (installed_ && InstalledPlatformServices().panels == this)
        InstallPlatformServices(PlatformServices{});
    if (ownProjectDir_) {
        // With an error_code a failed removal is not thrown; an exception leaving a destructor
        // would end the program.
        std::error_code ec;
        std::filesystem::remove_all(projectDir_, ec);
    }
}

// ---- set-up ----------------------------------------------------------------------------

PlatformServices HeadlessProvider::services() {
    return PlatformServices{this, this, this, &serialPorts(), this};
}
void HeadlessProvider::install() {
    InstallPlatformServices(services());
    installed_ = true;
}
void HeadlessProvider::setProjectDir(const std::string& dir) { projectDir_ = dir; }
void HeadlessProvider::setScreenSize(int w, int h) {
    screenW_ = w;
    screenH_ = h;
}

// ---- clock and scheduling ------------------------------------------------------------------

double HeadlessProvider::nextDue() const {
    double t = std::min(nextActionTime(), nextSerialArrival());
    // Receive callbacks that are ready count as due now. The result can therefore be no later than
    // the clock, and callers that step to it take at least one quantum.
    if (serialPorts().callbackDue()) t = std::min(t, now_);
    for (auto [h, id] : timers_) {
        const Control* c = findCtrl(h, id);
        if (c && c->m.def().enabled) t = std::min(t, c->nextTick);
    }
    return t;
}

void HeadlessProvider::step(double target) {
    // The clock never runs backwards, even for a target already passed.
    if (target > now_) now_ = target;
    checkLimit();
    pumpSerial();

    runDueActions();
    // Receive callbacks whose notify count is reached, and lost ports.
    serialPorts().deliverAll();

    // Timer ticks. A timer whose callback is still running skips its ticks.
    std::vector<std::pair<int, int>> due;
    // Due timers are collected before any tick is delivered, because a callback may load or
    // discard panels and so change timers_ during the loop.
    for (auto [h, id] : timers_) {
        const Control* c = findCtrl(h, id);
        if (c && c->m.def().enabled && c->nextTick <= now_) due.emplace_back(h, id);
    }
    for (auto [h, id] : due) {
        // Looked up again, as an earlier tick in this pass may have removed the control.
        Control* c = findCtrl(h, id);
        if (!c) continue;
        double interval = c->m.def().interval;
        // The next tick is set before the callback runs, so a nested pass does not find the same
        // tick due, and c is not touched after a callback that may discard it. With interval 0.1
        // and a tick due at 1.0, a clock of 1.05 gives 1.1, while 1.35 gives 1.45: missed ticks
        // are not made up.
        c->nextTick += interval;
        if (c->nextTick <= now_) c->nextTick = now_ + interval;
        delivery_.tick(h, id);
    }
}

int HeadlessProvider::ProcessSystemEvents() {
    step(now_ + quantum_);
    return 0;
}

int HeadlessProvider::ProcessSystemEventsFor(double seconds) {
    // As a real pass: it ends at the first thing that happens or when the caller must
    // look, whichever comes first. The clock keeps its quantum steps, so everything
    // happens at the very times a caller passing quantum by quantum would see it.
    // Never beyond the virtual-time limit, where the step throws.
    const double until = std::min({now_ + std::max(seconds, 0.0), nextDue(), limit_ + quantum_});
    // Adding quantum by quantum repeats the rounding of separate passes, which one multiplication
    // might not. From 0 with a 1 ms quantum and an event at 2.5 ms, the target becomes 3 ms.
    double target = now_ + quantum_;
    while (target < until) target += quantum_;
    step(target);
    return 0;
}

int HeadlessProvider::RunUserInterface() {
    // A quit asked for before the loop starts is forgotten.
    quit_ = false;
    while (!quit_) {
        // Enabled timers alone do not keep the loop alive, as they would tick for ever.
        if (pendingActions() == 0 && !serialPending()) break;
        // Idle stretches are jumped over, but never past a due event or timer tick.
        step(std::max(now_ + quantum_, nextDue()));
    }
    // The flag is cleared on the way out, so quitting a loop run inside a callback leaves the
    // outer loop running. A loop that simply ran dry returns 0, not an old quit code.
    bool quitted = quit_;
    quit_ = false;
    return quitted ? quitCode_ : 0;
}

int HeadlessProvider::QuitUserInterface(int code) {
    // Only sets the flag; the step in progress still finishes its remaining callbacks.
    quit_ = true;
    quitCode_ = code;
    return 0;
}

double HeadlessProvider::Timer() { return now_; }

void HeadlessProvider::Delay(double seconds) {
    // Actions and ticks passed over here are not lost; they run late, in the next step.
    if (seconds > 0) now_ += seconds;
    checkLimit();
    pumpSerial();
}

void HeadlessProvider::runFor(double seconds) {
    // Idle time is jumped, but each target is capped at end so that the last step does not
    // overshoot it.
    double end = now_ + seconds;
    while (now_ < end) step(std::min(end, std::max(now_ + quantum_, nextDue())));
}

bool HeadlessProvider::runUntil(const std::function<bool()>& done, double maxSeconds) {
    double end = now_ + maxSeconds;
    // The condition is tested before the time-out, so one met by the very last step still counts.
    // Steps are single quanta, so it is tested at each of them.
    while (!done()) {
        if (now_ >= end) return false;
        step(now_ + quantum_);
    }
    return true;
}

// ---- lookup ----------------------------------------------------------------------------------

HeadlessProvider::Panel* HeadlessProvider::findPanel(int panel) {
    auto it = panels_.find(panel);
    return it == panels_.end() ? nullptr : it->second.get();
}
const HeadlessProvider::Panel* HeadlessProvider::findPanel(int panel) const {
    auto it = panels_.find(panel);
    return it == panels_.end() ? nullptr : it->second.get();
}
// The pointer leads into the panel's own table and is good only while the control exists; look it
// up again after running a callback.
HeadlessProvider::Control* HeadlessProvider::findCtrl(int panel, int control) {
    Panel* p = findPanel(panel);
    if (!p) return nullptr;
    auto it = p->controls.find(control);
    return it == p->controls.end() ? nullptr : &it->second;
}
const HeadlessProvider::Control* HeadlessProvider::findCtrl(int panel, int control) const {
    const Panel* p = findPanel(panel);
    if (!p) return nullptr;
    auto it = p->controls.find(control);
    return it == p->controls.end() ? nullptr : &it->second;
}

int HeadlessProvider::panelHandle(const std::string& name) const {
    for (auto it = panelOrder_.rbegin(); it != panelOrder_.rend(); ++it) {
        const Panel* p = findPanel(*it);
        if (p && p->name == name) return *it;
    }
    return -1;
}
int HeadlessProvider::ctrlId(int panel, const std::string& name) const {
    const Panel* p = findPanel(panel);
    if (!p) return -1;
    for (const auto& [id, c] : p->controls)
        if (c.name == name) return id;
    return -1;
}
HeadlessProvider::CtrlRef HeadlessProvider::ctrl(const std::string& panelName,
                                                 const std::string& ctrlName) const {
    CtrlRef r;
    r.panel = panelHandle(panelName);
    r.control = ctrlId(r.panel, ctrlName);
    return r;
}
std::vector<int> HeadlessProvider::panels() const { return panelOrder_; }
bool HeadlessProvider::panelExists(int panel) const { return findPanel(panel) != nullptr; }
int HeadlessProvider::panelParent(int panel) const {
    const Panel* p = findPanel(panel);
    return p ? p->parent : -1;
}
int HeadlessProvider::panelNumber(int panel) const {
    const Panel* p = findPanel(panel);
    return p ? p->number : -1;
}
bool HeadlessProvider::panelVisible(int panel) const {
    const Panel* p = findPanel(panel);
    return p && p->visible;
}
bool HeadlessProvider::panelShown(int panel) const {
    // Climbs from the panel to its top-level ancestor, whose parent is 0. One hidden panel on the
    // way, or a parent that no longer exists, gives false.
    for (const Panel* p = findPanel(panel); p; p = findPanel(p->parent)) {
        if (!p->visible) return false;
        if (p->parent == 0) return true;
    }
    return false;
}
int HeadlessProvider::activeCtrl(int panel) const {
    const Panel* p = findPanel(panel);
    return p ? p->activeCtrl : -1;
}

// ---- dispatch ---------------------------------------------------------------------------------

int HeadlessProvider::dispatchCtrl(int panel, int control, int event, int d1, int d2) {
    // An empty result from delivery_ becomes -1, so a caller cannot tell it from a callback that
    // returned -1.
    return delivery_.control(panel, control, event, d1, d2).value_or(-1);
}

int HeadlessProvider::dispatchPanel(int panel, int event, int d1, int d2) {
    return delivery_.panel(panel, event, d1, d2).value_or(-1);
}

int HeadlessProvider::dispatchInput(int panel, int control, int event, int d1, int d2) {
    // What was held goes to the loop's next dispatch, as the toolkit posts it again.
    return inputHold_.deliver([&] { return dispatchCtrl(panel, control, event, d1, d2); },
                              [this](std::function<void()> again) { at(now_, std::move(again)); });
}

bool HeadlessProvider::heldInput(std::function<void()> again) {
    // On false nothing has been stored and the caller makes the input itself; on true it must
    // stop, as `again` will make it later.
    if (!inputHold_.holding()) return false;
    inputHold_.hold(std::move(again));
    return true;
}

int HeadlessProvider::sendEvent(int panel, int control, int event, int d1, int d2) {
    // Does not go through inputHold_, so the event is not made to wait while an input callback
    // runs.
    return dispatchCtrl(panel, control, event, d1, d2);
}

// ---- files and processes
// ----------------------------------------------------------------------------

std::string HeadlessProvider::GetProjectDir() {
    // The temporary folder is made on the first request only, and later calls return the same
    // path.
    if (projectDir_.empty()) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "kvex-headless-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer
        // ending in a null.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data())) {
            projectDir_ = buf.data();
            ownProjectDir_ = true;
        } else {
            projectDir_ = ".";
        }
    }
    return projectDir_;
}

int HeadlessProvider::LaunchExecutableEx(const std::string& program, int windowState, int* handle) {
    Launch l;
    l.program = program;
    l.windowState = windowState;
    // Nothing is started: the call is only recorded. Entries stay in the list after termination,
    // so handles run 1, 2, 3 without reuse.
    l.handle = static_cast<int>(launches_.size()) + 1;
    launches_.push_back(l);
    if (handle) *handle = l.handle;
    return 0;
}

int HeadlessProvider::TerminateExecutable(int handle) {
    // Ending the same launch twice fails just as an unknown handle does.
    for (auto& l : launches_)
        if (l.handle == handle && !l.terminated) {
            l.terminated = true;
            return 0;
        }
    return kErr;
}

}  // namespace kvex
