#include "platform/headless/headless.h"

#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>

#include "platform/control_model.h"

namespace kvex {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr size_t kMaxEventRecords = 200000;
constexpr size_t kMaxStripPoints = 100000;  // per trace; older points are dropped
constexpr int kErr = -1;

using ctrl_rules::HasValue;

// A PNG of one colour and the size of what it stands for: this provider draws nothing.
bool WritePlainPng(const std::string& path, int width, int height, int rgb) {
    if (width <= 0 || height <= 0) return false;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = static_cast<uint8_t>(rgb >> 16);
        pixels[i + 1] = static_cast<uint8_t>(rgb >> 8);
        pixels[i + 2] = static_cast<uint8_t>(rgb);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    const bool written =
        png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}

// A peer that only hears: answers go through queueIncoming from the test's handler.
class ScriptedPeer : public SerialPeer {
public:
    explicit ScriptedPeer(HeadlessProvider::WriteHandler h) : handler_(std::move(h)) {}
    void write(const uint8_t* data, size_t count, double now) override {
        if (handler_) handler_(std::vector<uint8_t>(data, data + count), now);
    }
    double nextArrival() const override { return kInf; }
    size_t read(double, std::vector<uint8_t>*) override { return 0; }

private:
    HeadlessProvider::WriteHandler handler_;
};

}  // namespace

VirtualTimeLimit::VirtualTimeLimit(double t)
    : std::runtime_error(
          "headless event loop passed its virtual-time limit at t=" + std::to_string(t) + " s") {}

struct HeadlessProvider::Control {
    int id = 0;
    ControlModel m;
    std::string name;
    std::string callback;
    std::string toolTip;
    std::string image;
    // graphs and strip charts
    GraphModel graph;
    std::map<int, Trace> traces;
    std::vector<std::vector<double>> strip;
    // timers
    double nextTick = 0;
};

struct HeadlessProvider::Panel {
    int handle = 0;
    int number = 0;
    int parent = 0;
    std::string name, title;
    int top = 0, left = 0, width = 0, height = 0;
    bool visible = false;
    int zoom = VAL_NO_ZOOM;
    int backColor = 0;
    PanelCallbackSlot callback;
    std::map<int, Control> controls;
    int activeCtrl = 0;
};

struct HeadlessProvider::Port {
    bool exists = false;
    int openError = 0;
    std::string openErrorDetail;
    std::string lastOpenDetail;  // why the last open failed
    bool open = false;
    long baud = 0;
    double timeout = 5.0;
    int ctsMode = 0;
    size_t inCap = 4096;
    std::deque<uint8_t> inQ;
    SerialPeer* peer = nullptr;
    std::unique_ptr<SerialPeer> ownedPeer;
    bool simulator = false;
    std::multimap<double, std::vector<uint8_t>> injected;
    ComCallbackPtr cb = nullptr;
    void* cbData = nullptr;
    int mask = 0, notify = 0, eventChar = 0;
    bool armed = false;
    bool lost = false, lossUnheard = false;
    std::vector<Written> written;
    std::string device;

    double nextArrival() const {
        double t = peer ? peer->nextArrival() : kInf;
        if (!injected.empty()) t = std::min(t, injected.begin()->first);
        return t;
    }
};

HeadlessProvider::HeadlessProvider()
    : delivery_(
          [this](int panel, int control) {
              const Control* c = findCtrl(panel, control);
              return c ? &c->callback : nullptr;
          },
          [this](int panel) {
              const Panel* p = findPanel(panel);
              return p ? &p->callback : nullptr;
          }) {
    delivery_.seen = [this](int panel, int control, int event, int d1, int d2) {
        if (events_.size() >= kMaxEventRecords)
            events_.erase(events_.begin(), events_.begin() + kMaxEventRecords / 2);
        events_.push_back(EventRecord{now_, panel, control, event, d1, d2});
    };
}

HeadlessProvider::~HeadlessProvider() {
    if (installed_ && CurrentPlatformProvider() == this) InstallPlatformProvider(nullptr);
    if (ownProjectDir_) {
        std::error_code ec;
        std::filesystem::remove_all(projectDir_, ec);
    }
}

// ---- set-up ----------------------------------------------------------------------------

void HeadlessProvider::install() {
    InstallPlatformProvider(this);
    installed_ = true;
}
void HeadlessProvider::setQuantum(double s) {
    if (s > 0) quantum_ = s;
}
void HeadlessProvider::setTimeLimit(double s) { limit_ = s; }
void HeadlessProvider::setProjectDir(const std::string& dir) { projectDir_ = dir; }
void HeadlessProvider::setScreenSize(int w, int h) {
    screenW_ = w;
    screenH_ = h;
}

// ---- clock and scheduling ------------------------------------------------------------------

void HeadlessProvider::at(double t, std::function<void()> action) {
    actions_.push_back(Action{t, actionSeq_++, std::move(action)});
}
void HeadlessProvider::after(double dt, std::function<void()> action) {
    at(now_ + dt, std::move(action));
}

void HeadlessProvider::checkLimit() const {
    if (now_ > limit_) throw VirtualTimeLimit(now_);
}

void HeadlessProvider::pumpSerial() {
    for (auto& [n, pp] : ports_) {
        Port& p = *pp;
        std::vector<uint8_t> got;
        if (p.peer) {
            p.peer->advance(now_);
            p.peer->read(now_, &got);
        }
        while (!p.injected.empty() && p.injected.begin()->first <= now_) {
            auto& bytes = p.injected.begin()->second;
            got.insert(got.end(), bytes.begin(), bytes.end());
            p.injected.erase(p.injected.begin());
        }
        // Bytes towards a closed or lost port are lost.
        if (!p.open || p.lost || got.empty()) continue;
        for (uint8_t b : got)
            if (p.inQ.size() < p.inCap) p.inQ.push_back(b);  // a full queue drops the rest
        p.armed = true;
    }
}

bool HeadlessProvider::serialPending() const {
    for (const auto& [n, pp] : ports_) {
        const Port& p = *pp;
        if (!p.open) continue;
        if (p.nextArrival() < kInf) return true;
        if (p.cb && p.armed && p.notify > 0 && p.inQ.size() >= static_cast<size_t>(p.notify))
            return true;
    }
    return false;
}

double HeadlessProvider::nextDue() const {
    double t = kInf;
    for (const auto& a : actions_) t = std::min(t, a.time);
    for (const auto& [n, pp] : ports_) {
        const Port& p = *pp;
        if (!p.open) continue;
        t = std::min(t, p.nextArrival());
        if (p.cb && p.armed && p.notify > 0 && p.inQ.size() >= static_cast<size_t>(p.notify))
            t = std::min(t, now_);
    }
    for (auto [h, id] : timers_) {
        const Control* c = findCtrl(h, id);
        if (c && c->m.def().enabled) t = std::min(t, c->nextTick);
    }
    return t;
}

void HeadlessProvider::step(double target) {
    if (target > now_) now_ = target;
    checkLimit();
    pumpSerial();

    // Scheduled test actions, oldest first; each is removed before it runs because it
    // may dispatch events itself.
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

    // Receive callbacks whose notify count is reached.
    std::vector<int> portNumbers;
    for (const auto& [n, pp] : ports_) portNumbers.push_back(n);
    for (int n : portNumbers) {
        Port& p = *ports_[n];
        if (delivery_.inPortCallback(n)) continue;
        if (p.open && p.lost && p.lossUnheard && p.cb) {
            p.lossUnheard = false;
            delivery_.portCallback(n, p.cb, LWRS_PORTLOST, p.cbData);
            continue;
        }
        if (!p.open || !p.cb || !p.armed || !(p.mask & LWRS_RECEIVE) || p.notify <= 0) continue;
        if (p.inQ.size() < static_cast<size_t>(p.notify)) continue;
        p.armed = false;
        delivery_.portCallback(n, p.cb, LWRS_RECEIVE, p.cbData);
    }

    // Timer ticks. A timer whose callback is still running skips its ticks.
    std::vector<std::pair<int, int>> due;
    for (auto [h, id] : timers_) {
        const Control* c = findCtrl(h, id);
        if (c && c->m.def().enabled && c->nextTick <= now_) due.emplace_back(h, id);
    }
    for (auto [h, id] : due) {
        Control* c = findCtrl(h, id);
        if (!c) continue;
        double interval = c->m.def().interval;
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
    double target = now_ + quantum_;
    while (target < until) target += quantum_;
    step(target);
    return 0;
}

int HeadlessProvider::RunUserInterface() {
    quit_ = false;
    while (!quit_) {
        if (actions_.empty() && !serialPending()) break;
        // Idle stretches are jumped over, but never past a due event or timer tick.
        step(std::max(now_ + quantum_, nextDue()));
    }
    bool quitted = quit_;
    quit_ = false;
    return quitted ? quitCode_ : 0;
}

int HeadlessProvider::QuitUserInterface(int code) {
    quit_ = true;
    quitCode_ = code;
    return 0;
}

double HeadlessProvider::Timer() { return now_; }

void HeadlessProvider::Delay(double seconds) {
    if (seconds > 0) now_ += seconds;
    checkLimit();
    pumpSerial();
}

void HeadlessProvider::runFor(double seconds) {
    double end = now_ + seconds;
    while (now_ < end) step(std::min(end, std::max(now_ + quantum_, nextDue())));
}

bool HeadlessProvider::runUntil(const std::function<bool()>& done, double maxSeconds) {
    double end = now_ + maxSeconds;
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
    if (!inputHold_.holding()) return false;
    inputHold_.hold(std::move(again));
    return true;
}

int HeadlessProvider::sendEvent(int panel, int control, int event, int d1, int d2) {
    return dispatchCtrl(panel, control, event, d1, d2);
}

// ---- operator actions ------------------------------------------------------------------------

bool HeadlessProvider::press(int panel, int control) {
    if (heldInput([=] { press(panel, control); })) return true;
    Control* c = findCtrl(panel, control);
    if (!c || c->m.dimmed() || !c->m.visible()) return false;
    CtrlKind kind = c->m.kind();
    findPanel(panel)->activeCtrl = control;
    if (dispatchInput(panel, control, EVENT_LEFT_CLICK, 0, 0) > 0) return true;
    bool flips = kind == CtrlKind::ToggleButton || kind == CtrlKind::RadioButton ||
                 kind == CtrlKind::BinarySwitch;
    bool commits = flips || kind == CtrlKind::CommandButton || kind == CtrlKind::PictureButton;
    if (flips) {
        c = findCtrl(panel, control);
        if (!c) return true;
        c->m.takeValue(c->m.value() != 0 ? 0 : 1);
        dispatchCtrl(panel, control, EVENT_VAL_CHANGED, 0, 0);
    }
    if (commits && findCtrl(panel, control)) dispatchCtrl(panel, control, EVENT_COMMIT, 0, 0);
    return true;
}

bool HeadlessProvider::rightClick(int panel, int control) {
    if (heldInput([=] { rightClick(panel, control); })) return true;
    Control* c = findCtrl(panel, control);
    if (!c || c->m.dimmed() || !c->m.visible()) return false;
    dispatchInput(panel, control, EVENT_RIGHT_CLICK, 0, 0);
    return true;
}

bool HeadlessProvider::rightDoubleClick(int panel, int control) {
    if (heldInput([=] { rightDoubleClick(panel, control); })) return true;
    if (!rightClick(panel, control)) return false;
    if (findCtrl(panel, control)) dispatchInput(panel, control, EVENT_RIGHT_DOUBLE_CLICK, 0, 0);
    return true;
}

bool HeadlessProvider::keyPress(int panel, int control, int key) {
    if (heldInput([=] { keyPress(panel, control, key); })) return true;
    Control* c = findCtrl(panel, control);
    if (!c || c->m.dimmed() || !c->m.visible()) return false;
    dispatchInput(panel, control, EVENT_KEYPRESS, key, 0);
    return true;
}

bool HeadlessProvider::enterValue(int panel, int control, double v) {
    if (heldInput([=] { enterValue(panel, control, v); })) return true;
    Control* c = findCtrl(panel, control);
    if (!c || c->m.dimmed() || !c->m.visible()) return false;
    const CtrlKind kind = c->m.kind();
    if (!HasValue(kind) || kind == CtrlKind::NumericDisplay || kind == CtrlKind::Led) return false;
    const ControlDef& d = c->m.def();
    if (ctrl_rules::IsNumericKind(kind) && std::isfinite(v))
        v = std::clamp(v, std::min(d.min, d.max), std::max(d.min, d.max));  // what it lets in
    if (!c->m.setNumber(v)) return false;
    findPanel(panel)->activeCtrl = control;
    dispatchCtrl(panel, control, EVENT_VAL_CHANGED, 0, 0);
    if (findCtrl(panel, control)) dispatchCtrl(panel, control, EVENT_COMMIT, 0, 0);
    return true;
}

bool HeadlessProvider::enterText(int panel, int control, const std::string& t) {
    if (heldInput([=] { enterText(panel, control, t); })) return true;
    Control* c = findCtrl(panel, control);
    if (!c || c->m.dimmed() || !c->m.visible()) return false;
    if (c->m.kind() != CtrlKind::StringEntry && c->m.kind() != CtrlKind::TextBox) return false;
    c->m.takeText(t);
    findPanel(panel)->activeCtrl = control;
    dispatchCtrl(panel, control, EVENT_VAL_CHANGED, 0, 0);
    if (findCtrl(panel, control)) dispatchCtrl(panel, control, EVENT_COMMIT, 0, 0);
    return true;
}

bool HeadlessProvider::selectItem(int panel, int control, int index) {
    const Control* c = findCtrl(panel, control);
    double v = 0;
    return c && c->m.valueAt(index, &v) && enterValue(panel, control, v);
}

bool HeadlessProvider::closePanel(int panel) {
    if (!findPanel(panel)) return false;
    dispatchPanel(panel, EVENT_CLOSE, 0, 0);
    return true;
}

// ---- reading controls ----------------------------------------------------------------------

double HeadlessProvider::value(int panel, int control) const {
    const Control* c = findCtrl(panel, control);
    if (!c || !HasValue(c->m.kind())) return std::nan("");
    return c->m.value();
}
std::string HeadlessProvider::text(int panel, int control) const {
    const Control* c = findCtrl(panel, control);
    std::string t;
    return c && c->m.text(&t) ? t : std::string();
}
double HeadlessProvider::attr(int panel, int control, int a) const {
    const Control* c = findCtrl(panel, control);
    return c ? c->m.attr(a) : std::nan("");
}
std::string HeadlessProvider::attrText(int panel, int control, int a) const {
    const Control* c = findCtrl(panel, control);
    std::string t;
    return c && c->m.attr(a, &t) ? t : std::string();
}
std::string HeadlessProvider::toolTip(int panel, int control) const {
    const Control* c = findCtrl(panel, control);
    return c ? c->toolTip : std::string();
}
std::vector<RingItem> HeadlessProvider::items(int panel, int control) const {
    const Control* c = findCtrl(panel, control);
    return c ? c->m.items() : std::vector<RingItem>();
}
std::vector<std::string> HeadlessProvider::textBoxLines(int panel, int control) const {
    const Control* c = findCtrl(panel, control);
    return c ? c->m.lines() : std::vector<std::string>();
}
std::string HeadlessProvider::image(int panel, int control) const {
    const Control* c = findCtrl(panel, control);
    return c ? c->image : std::string();
}
std::string HeadlessProvider::panelTitle(int panel) const {
    const Panel* p = findPanel(panel);
    return p ? p->title : std::string();
}
double HeadlessProvider::panelAttr(int panel, int a) const {
    double v = std::nan("");
    const_cast<HeadlessProvider*>(this)->GetPanelAttribute(panel, a, &v);
    return v;
}
std::vector<HeadlessProvider::Plot> HeadlessProvider::plots(int panel, int control) const {
    const Control* c = findCtrl(panel, control);
    return c ? c->graph.plots() : std::vector<Plot>();
}
HeadlessProvider::Cursor HeadlessProvider::cursor(int panel, int control, int n) const {
    const Control* c = findCtrl(panel, control);
    if (!c || n < 1 || n > static_cast<int>(c->graph.cursors().size())) return Cursor{};
    return c->graph.cursors()[static_cast<size_t>(n - 1)];
}
HeadlessProvider::Axis HeadlessProvider::axis(int panel, int control, int a) const {
    const Control* c = findCtrl(panel, control);
    if (!c || a < 0 || a > 2) return Axis{};
    return c->graph.axis(a);
}
HeadlessProvider::Trace HeadlessProvider::trace(int panel, int control, int t) const {
    const Control* c = findCtrl(panel, control);
    if (!c) return Trace{};
    auto it = c->traces.find(t);
    return it == c->traces.end() ? Trace{} : it->second;
}
std::vector<double> HeadlessProvider::stripData(int panel, int control, int t) const {
    const Control* c = findCtrl(panel, control);
    if (!c || t < 1 || t > static_cast<int>(c->strip.size())) return {};
    return c->strip[static_cast<size_t>(t - 1)];
}

// ---- pop-ups ------------------------------------------------------------------------------------

void HeadlessProvider::scriptFileSelect(int result, const std::string& path) {
    fileScript_.emplace_back(result, path);
}
void HeadlessProvider::scriptConfirm(int answer, double openSeconds) {
    confirmScript_.emplace_back(answer, openSeconds);
}

int HeadlessProvider::FileSelectPopup(const std::string& directory, const std::string& defaultName,
                                      const std::string& filter, const std::string& title,
                                      int buttonKind, std::string* chosenPath) {
    PopupCall call;
    call.kind = "file";
    call.title = title;
    call.directory = directory;
    call.defaultName = defaultName;
    call.filter = filter;
    call.buttonKind = buttonKind;
    call.time = now_;
    popups_.push_back(call);
    if (fileScript_.empty()) {
        if (chosenPath) chosenPath->clear();
        return VAL_NO_FILE_SELECTED;
    }
    auto [result, path] = fileScript_.front();
    fileScript_.erase(fileScript_.begin());
    if (result == VAL_NO_FILE_SELECTED) {
        if (chosenPath) chosenPath->clear();
        return result;
    }
    // As a real dialog does: a name typed without a suffix gets the filter's one.
    if (buttonKind != VAL_LOAD_BUTTON) {
        const std::string named = WithDefaultSuffix(path, FilterSuffix(filter));
        if (named != path) {
            path = named;
            result = GetFileInfo(path, nullptr) == 1 ? VAL_EXISTING_FILE_SELECTED
                                                     : VAL_NEW_FILE_SELECTED;
        }
    }
    if (chosenPath) *chosenPath = path;
    return result;
}

int HeadlessProvider::OptionPopup(const std::string& title, const std::string& message,
                                  const std::vector<std::string>& options) {
    PopupCall call;
    call.kind = "option";
    call.title = title;
    call.question = message;
    call.time = now_;
    popups_.push_back(call);
    if (confirmScript_.empty()) return options.empty() ? -1 : 0;
    const auto [a, open] = confirmScript_.front();
    confirmScript_.erase(confirmScript_.begin());
    if (open > 0) runFor(open);
    return a >= 0 && a < static_cast<int>(options.size()) ? a : -1;
}

int HeadlessProvider::ConfirmPopup(const std::string& title, const std::string& question) {
    PopupCall call;
    call.kind = "confirm";
    call.title = title;
    call.question = question;
    call.time = now_;
    popups_.push_back(call);
    if (confirmScript_.empty()) return 0;
    const auto [a, open] = confirmScript_.front();
    confirmScript_.erase(confirmScript_.begin());
    if (open > 0) runFor(open);
    return a != 0 ? 1 : 0;
}

// ---- panels
// ---------------------------------------------------------------------------------------

int HeadlessProvider::LoadPanel(int parent, const std::string& file, int number) {
    if (parent != 0 && !findPanel(parent)) {
        lastError_ = "LoadPanel: no parent panel " + std::to_string(parent);
        return kErr;
    }
    std::string path = FindResourceFile(file);
    if (path.empty()) {
        lastError_ = "LoadPanel: resource file not found: " + file;
        return kErr;
    }
    auto res = resources_.find(path);
    if (res == resources_.end()) {
        LayoutResource loaded;
        std::string err;
        if (!LoadLayoutResource(path, &loaded, &err)) {
            lastError_ = "LoadPanel: " + err;
            return kErr;
        }
        res = resources_.emplace(path, std::move(loaded)).first;
    }
    const PanelDef* def = res->second.find(number);
    if (!def) {
        lastError_ = "LoadPanel: no panel " + std::to_string(number) + " in " + path;
        return kErr;
    }

    auto p = std::make_unique<Panel>();
    p->handle = nextPanel_++;
    p->number = def->number;
    p->parent = parent;
    p->name = def->constName;
    p->title = def->title;
    p->top = def->top;
    p->left = def->left;
    p->width = def->width;
    p->height = def->height;
    p->callback.name = def->callback;
    p->backColor = def->backColor;
    for (const ControlDef& d : def->controls) {
        Control c;
        c.id = d.id;
        c.m = ControlModel(d);
        c.name = d.constName;
        c.callback = d.callback;
        c.image = d.image;
        c.graph = GraphModel(d.graph);
        if (d.kind == CtrlKind::StripChart) {
            c.strip.resize(static_cast<size_t>(std::max(d.graph.traces, 1)));
            for (int t = 1; t <= d.graph.traces; ++t) {
                Trace tr;
                if (t <= static_cast<int>(d.graph.traceColors.size()))
                    tr.color = d.graph.traceColors[static_cast<size_t>(t - 1)];
                c.traces[t] = tr;
            }
        }
        c.nextTick = now_ + d.interval;
        if (d.kind == CtrlKind::Timer) timers_.emplace_back(p->handle, d.id);
        p->controls.emplace(c.id, std::move(c));
    }
    int handle = p->handle;
    panels_.emplace(handle, std::move(p));
    panelOrder_.push_back(handle);
    return handle;
}

int HeadlessProvider::DisplayPanel(int panel) {
    Panel* p = findPanel(panel);
    if (!p) return kErr;
    p->visible = true;
    if (activePanel_ == 0 || !findPanel(activePanel_)) activePanel_ = panel;
    return 0;
}

int HeadlessProvider::HidePanel(int panel) {
    Panel* p = findPanel(panel);
    if (!p) return kErr;
    p->visible = false;
    return 0;
}

int HeadlessProvider::DiscardPanel(int panel) {
    if (!findPanel(panel)) return kErr;
    std::vector<int> children;
    for (const auto& [h, p] : panels_)
        if (p->parent == panel) children.push_back(h);
    for (int c : children) DiscardPanel(c);
    panels_.erase(panel);
    timers_.erase(
        std::remove_if(timers_.begin(), timers_.end(),
                       [panel](const std::pair<int, int>& t) { return t.first == panel; }),
        timers_.end());
    panelOrder_.erase(std::remove(panelOrder_.begin(), panelOrder_.end(), panel),
                      panelOrder_.end());
    if (activePanel_ == panel) activePanel_ = 0;
    return 0;
}

int HeadlessProvider::SetPanelPos(int panel, int top, int left) {
    Panel* p = findPanel(panel);
    if (!p) return kErr;
    p->top = top == VAL_AUTO_CENTER ? (screenH_ - p->height) / 2 : top;
    p->left = left == VAL_AUTO_CENTER ? (screenW_ - p->width) / 2 : left;
    return 0;
}

int HeadlessProvider::SetPanelSize(int panel, int height, int width) {
    Panel* p = findPanel(panel);
    if (!p || height < 0 || width < 0) return kErr;
    p->height = height;
    p->width = width;
    return 0;
}

int HeadlessProvider::SetPanelAttribute(int panel, int a, double v) {
    Panel* p = findPanel(panel);
    if (!p) return kErr;
    int i = static_cast<int>(v);
    switch (a) {
        case ATTR_PANEL_TOP:
            return SetPanelPos(panel, i, p->left);
        case ATTR_PANEL_LEFT:
            return SetPanelPos(panel, p->top, i);
        case ATTR_PANEL_WIDTH:
            return SetPanelSize(panel, p->height, i);
        case ATTR_PANEL_HEIGHT:
            return SetPanelSize(panel, i, p->width);
        case ATTR_WINDOW_ZOOM:
            p->zoom = i;
            return 0;
        case ATTR_PANEL_VISIBLE:
            p->visible = i != 0;
            return 0;
        case ATTR_BACKCOLOR:
            p->backColor = i;
            return 0;
        default:
            return kErr;
    }
}

int HeadlessProvider::SetPanelAttribute(int panel, int a, const std::string& v) {
    Panel* p = findPanel(panel);
    if (!p || a != ATTR_TITLE) return kErr;
    p->title = v;
    return 0;
}

int HeadlessProvider::GetPanelAttribute(int panel, int a, double* v) {
    const Panel* p = findPanel(panel);
    if (!p || !v) return kErr;
    switch (a) {
        case ATTR_PANEL_TOP:
            *v = p->top;
            return 0;
        case ATTR_PANEL_LEFT:
            *v = p->left;
            return 0;
        case ATTR_PANEL_WIDTH:
            *v = p->width;
            return 0;
        case ATTR_PANEL_HEIGHT:
            *v = p->height;
            return 0;
        case ATTR_WINDOW_ZOOM:
            *v = p->zoom;
            return 0;
        case ATTR_PANEL_VISIBLE:
            *v = p->visible;
            return 0;
        case ATTR_BACKCOLOR:
            *v = p->backColor;
            return 0;
        default:
            return kErr;
    }
}

int HeadlessProvider::GetPanelAttribute(int panel, int a, std::string* v) {
    const Panel* p = findPanel(panel);
    if (!p || !v || a != ATTR_TITLE) return kErr;
    *v = p->title;
    return 0;
}

int HeadlessProvider::SetActivePanel(int panel) {
    if (!findPanel(panel)) return kErr;
    activePanel_ = panel;
    return 0;
}
int HeadlessProvider::GetActivePanel() { return activePanel_; }

int HeadlessProvider::SetActiveCtrl(int panel, int control) {
    if (!findCtrl(panel, control)) return kErr;
    findPanel(panel)->activeCtrl = control;
    return 0;
}

int HeadlessProvider::InstallPanelCallback(int panel, PanelCallbackPtr cb, void* data) {
    Panel* p = findPanel(panel);
    if (!p) return kErr;
    p->callback.install(cb, data);
    return 0;
}

// ---- controls
// ---------------------------------------------------------------------------------------

int HeadlessProvider::SetCtrlVal(int panel, int control, double v) {
    Control* c = findCtrl(panel, control);
    return c && c->m.setNumber(v) ? 0 : kErr;
}

int HeadlessProvider::SetCtrlVal(int panel, int control, const std::string& v) {
    Control* c = findCtrl(panel, control);
    return c && c->m.setText(v) ? 0 : kErr;
}

int HeadlessProvider::GetCtrlVal(int panel, int control, double* v) {
    const Control* c = findCtrl(panel, control);
    return c && v && c->m.number(v) ? 0 : kErr;
}

int HeadlessProvider::GetCtrlVal(int panel, int control, std::string* v) {
    const Control* c = findCtrl(panel, control);
    return c && v && c->m.text(v) ? 0 : kErr;
}

int HeadlessProvider::SetCtrlAttribute(int panel, int control, int a, double v) {
    Control* c = findCtrl(panel, control);
    if (!c) return kErr;
    const bool wasEnabled = c->m.def().enabled;
    if (!c->m.setAttr(a, v)) return kErr;
    if (a == ATTR_INTERVAL || (a == ATTR_ENABLED && !wasEnabled))
        c->nextTick = now_ + c->m.def().interval;  // a new interval or a start: a full period
    if (a == ATTR_NUM_TRACES) {
        const int traces = c->m.def().graph.traces;
        c->strip.assign(static_cast<size_t>(traces), {});
        for (int t = 1; t <= traces; ++t) c->traces[t];  // keep colours
    }
    return 0;
}

int HeadlessProvider::SetCtrlAttribute(int panel, int control, int a, const std::string& v) {
    Control* c = findCtrl(panel, control);
    return c && c->m.setAttr(a, v) ? 0 : kErr;
}

int HeadlessProvider::GetCtrlAttribute(int panel, int control, int a, double* v) {
    const Control* c = findCtrl(panel, control);
    return c && v && c->m.attr(a, v) ? 0 : kErr;
}

int HeadlessProvider::GetCtrlAttribute(int panel, int control, int a, std::string* v) {
    const Control* c = findCtrl(panel, control);
    return c && v && c->m.attr(a, v) ? 0 : kErr;
}

int HeadlessProvider::GetCtrlBoundingRect(int panel, int control, Rect* r) {
    const Control* c = findCtrl(panel, control);
    if (!c || !r) return kErr;
    const ControlDef& d = c->m.def();
    *r = Rect{d.top, d.left, d.height, d.width};
    return 0;
}

int HeadlessProvider::ResetTextBox(int panel, int control, const std::string& t) {
    Control* c = findCtrl(panel, control);
    if (!c || c->m.kind() != CtrlKind::TextBox) return kErr;
    c->m.takeText(t);
    return 0;
}

int HeadlessProvider::ReplaceTextBoxLine(int panel, int control, int line, const std::string& t) {
    Control* c = findCtrl(panel, control);
    return c && c->m.replaceLine(line, t) ? 0 : kErr;
}

int HeadlessProvider::ReplaceListItem(int panel, int control, int index, const std::string& label,
                                      double v) {
    Control* c = findCtrl(panel, control);
    return c && c->m.replaceItem(index, label, v) ? 0 : kErr;
}

int HeadlessProvider::InsertListItem(int panel, int control, int index, const std::string& label,
                                     double v) {
    Control* c = findCtrl(panel, control);
    return c && c->m.insertItem(index, label, v) ? 0 : kErr;
}

int HeadlessProvider::GetValueFromIndex(int panel, int control, int index, double* v) {
    const Control* c = findCtrl(panel, control);
    return c && v && c->m.valueAt(index, v) ? 0 : kErr;
}

int HeadlessProvider::NewCtrl(int panel, int style, const std::string& label, int top, int left) {
    Panel* p = findPanel(panel);
    if (!p || style != CTRL_TEXT_MSG) return kErr;
    ControlDef d;
    d.id = p->controls.empty() ? 1 : p->controls.rbegin()->first + 1;
    d.kind = CtrlKind::TextMessage;
    d.label = d.text = label;
    d.top = top;
    d.left = left;
    d.height = 16;
    Control c;
    c.id = d.id;
    c.m = ControlModel(d);
    p->controls.emplace(d.id, std::move(c));
    return d.id;
}

int HeadlessProvider::DisplayImageFile(int panel, int control, const std::string& file) {
    Control* c = findCtrl(panel, control);
    if (!c || (c->m.kind() != CtrlKind::Picture && c->m.kind() != CtrlKind::PictureButton))
        return kErr;
    if (GetFileInfo(file, nullptr) != 1) return kErr;
    c->image = file;
    return 0;
}

int HeadlessProvider::SetCtrlToolTipAttribute(int panel, int control, const std::string& t) {
    Control* c = findCtrl(panel, control);
    if (!c) return kErr;
    c->toolTip = t;
    return 0;
}

// ---- graphs
// -----------------------------------------------------------------------------------------

int HeadlessProvider::PlotXY(int panel, int control, const double* x, const double* y, int count,
                             int plotStyle, int pointStyle, int lineStyle, int color) {
    Control* c = findCtrl(panel, control);
    if (!c || c->m.kind() != CtrlKind::Graph) return kErr;
    const int h =
        c->graph.addXY(x, y, count, plotStyle, pointStyle, lineStyle, color, c->m.activeYAxis());
    return h < 0 ? kErr : h;
}

int HeadlessProvider::PlotRectangle(int panel, int control, double x1, double y1, double x2,
                                    double y2, int color, int fillColor) {
    Control* c = findCtrl(panel, control);
    if (!c || c->m.kind() != CtrlKind::Graph) return kErr;
    return c->graph.addRectangle(x1, y1, x2, y2, color, fillColor, c->m.activeYAxis());
}

// Points come interleaved by trace: value i belongs to trace i % traces.
int HeadlessProvider::PlotStripChart(int panel, int control, const double* values, int count) {
    Control* c = findCtrl(panel, control);
    if (!c || c->m.kind() != CtrlKind::StripChart || count < 0 || (count > 0 && !values))
        return kErr;
    size_t traces = c->strip.size();
    if (traces == 0 || static_cast<size_t>(count) % traces != 0) return kErr;
    for (int i = 0; i < count; ++i) c->strip[static_cast<size_t>(i) % traces].push_back(values[i]);
    for (auto& s : c->strip)
        if (s.size() > kMaxStripPoints)
            s.erase(s.begin(), s.begin() + static_cast<long>(s.size() - kMaxStripPoints));
    return 0;
}

int HeadlessProvider::ClearStripChart(int panel, int control) {
    Control* c = findCtrl(panel, control);
    if (!c || c->m.kind() != CtrlKind::StripChart) return kErr;
    for (auto& s : c->strip) s.clear();
    return 0;
}

int HeadlessProvider::DeleteGraphPlot(int panel, int control, int plot) {
    Control* c = findCtrl(panel, control);
    if (!c || c->m.kind() != CtrlKind::Graph) return kErr;
    return c->graph.deletePlot(plot) ? 0 : kErr;
}

int HeadlessProvider::SetAxisScalingMode(int panel, int control, int a, int mode, double min,
                                         double max) {
    Control* c = findCtrl(panel, control);
    if (!c || (c->m.kind() != CtrlKind::Graph && c->m.kind() != CtrlKind::StripChart)) return kErr;
    return c->graph.setAxis(a, mode, min, max) ? 0 : kErr;
}

int HeadlessProvider::SetGraphCursor(int panel, int control, int n, double x, double y) {
    Control* c = findCtrl(panel, control);
    return c && c->graph.setCursor(n, x, y) ? 0 : kErr;
}

int HeadlessProvider::GetGraphCursor(int panel, int control, int n, double* x, double* y) {
    const Control* c = findCtrl(panel, control);
    return c && c->graph.cursorAt(n, x, y) ? 0 : kErr;
}

int HeadlessProvider::SetCursorAttribute(int panel, int control, int n, int a, double v) {
    Control* c = findCtrl(panel, control);
    if (!c) return kErr;
    if (a == ATTR_CURSOR_POINT_STYLE)
        return c->graph.setCursorPointStyle(n, static_cast<int>(v)) ? 0 : kErr;
    if (a == ATTR_CURSOR_COLOR) return c->graph.setCursorColor(n, static_cast<int>(v)) ? 0 : kErr;
    return kErr;
}

int HeadlessProvider::SetGraphViewFrozen(int panel, int control, int frozen) {
    Control* c = findCtrl(panel, control);
    if (!c || (c->m.kind() != CtrlKind::Graph && c->m.kind() != CtrlKind::StripChart)) return kErr;
    if (!frozen) {
        c->graph.thaw();
        return 0;
    }
    const GraphAxis& x = c->graph.axis(VAL_XAXIS);
    const GraphAxis& y = c->graph.axis(VAL_LEFT_YAXIS);
    // A strip chart's x axis counts the points of one screen.
    const double x1 = c->m.kind() == CtrlKind::StripChart
                          ? std::max(1.0, c->m.attr(ATTR_POINTS_PER_SCREEN) - 1)
                          : x.max;
    c->graph.freeze({c->m.kind() == CtrlKind::StripChart ? 0.0 : x.min, x1, y.min, y.max});
    return 0;
}

int HeadlessProvider::SaveCtrlImage(int panel, int control, const std::string& path) {
    const Panel* p = findPanel(panel);
    if (!p) return kErr;
    if (control == 0) return WritePlainPng(path, p->width, p->height, p->backColor) ? 0 : kErr;
    const Control* c = findCtrl(panel, control);
    if (!c) return kErr;
    return WritePlainPng(path, static_cast<int>(c->m.attr(ATTR_WIDTH)),
                         static_cast<int>(c->m.attr(ATTR_HEIGHT)), VAL_WHITE)
               ? 0
               : kErr;
}

GraphModel* HeadlessProvider::graphModel(int panel, int control) {
    Control* c = findCtrl(panel, control);
    if (!c || (c->m.kind() != CtrlKind::Graph && c->m.kind() != CtrlKind::StripChart))
        return nullptr;
    return &c->graph;
}

int HeadlessProvider::SetTraceAttribute(int panel, int control, int t, int a, double v) {
    Control* c = findCtrl(panel, control);
    if (!c || (c->m.kind() != CtrlKind::StripChart && c->m.kind() != CtrlKind::Graph) || t < 1)
        return kErr;
    if (c->m.kind() == CtrlKind::StripChart && t > static_cast<int>(c->strip.size())) return kErr;
    Trace& tr = c->traces[t];
    if (a == ATTR_TRACE_COLOR)
        tr.color = static_cast<int>(v);
    else if (a == ATTR_TRACE_VISIBLE)
        tr.visible = v != 0;
    else
        return kErr;
    return 0;
}

// ---- serial
// ---------------------------------------------------------------------------------------------

HeadlessProvider::Port& HeadlessProvider::port(int n) {
    auto& p = ports_[n];
    if (!p) p = std::make_unique<Port>();
    return *p;
}

const HeadlessProvider::Port* HeadlessProvider::findPort(int n) const {
    auto it = ports_.find(n);
    return it == ports_.end() ? nullptr : it->second.get();
}

void HeadlessProvider::attachSensorPair(int n, kvexsim::SensorPair* pair) {
    Port& p = port(n);
    p.ownedPeer = MakeSensorPairPeer(pair);
    p.peer = p.ownedPeer.get();
    p.exists = true;
    p.simulator = true;
    if (p.open) p.peer->setLineBaud(p.baud);
}

void HeadlessProvider::attachScriptedPeer(int n, WriteHandler onWrite) {
    Port& p = port(n);
    p.ownedPeer = std::make_unique<ScriptedPeer>(std::move(onWrite));
    p.peer = p.ownedPeer.get();
    p.exists = true;
    p.simulator = false;
}

void HeadlessProvider::attachPeer(int n, SerialPeer* peer) {
    Port& p = port(n);
    p.ownedPeer.reset();
    p.peer = peer;
    p.exists = true;
    p.simulator = false;
    if (p.open && peer) peer->setLineBaud(p.baud);
}

void HeadlessProvider::attachSilentLine(int n) {
    Port& p = port(n);
    p.ownedPeer.reset();
    p.peer = nullptr;
    p.exists = true;
    p.simulator = false;
}

void HeadlessProvider::setPortOpenError(int n, int code, const std::string& detail) {
    port(n).openError = code;
    port(n).openErrorDetail = detail;
}
void HeadlessProvider::setDeviceName(int n, const std::string& d) { port(n).device = d; }

void HeadlessProvider::queueIncoming(int n, double t, const std::vector<uint8_t>& bytes) {
    port(n).injected.emplace(t, bytes);
}

const std::vector<HeadlessProvider::Written>& HeadlessProvider::written(int n) const {
    static const std::vector<Written> none;
    const Port* p = findPort(n);
    return p ? p->written : none;
}
void HeadlessProvider::clearWritten(int n) { port(n).written.clear(); }
bool HeadlessProvider::portOpen(int n) const {
    const Port* p = findPort(n);
    return p && p->open;
}
long HeadlessProvider::portBaud(int n) const {
    const Port* p = findPort(n);
    return p ? p->baud : 0;
}
double HeadlessProvider::portTimeout(int n) const {
    const Port* p = findPort(n);
    return p ? p->timeout : 0;
}
int HeadlessProvider::inQueueLength(int n) const {
    const Port* p = findPort(n);
    return p ? static_cast<int>(p->inQ.size()) : 0;
}
bool HeadlessProvider::comCallbackInstalled(int n) const {
    const Port* p = findPort(n);
    return p && p->cb;
}
int HeadlessProvider::comNotifyCount(int n) const {
    const Port* p = findPort(n);
    return p ? p->notify : 0;
}
int HeadlessProvider::comEventMask(int n) const {
    const Port* p = findPort(n);
    return p ? p->mask : 0;
}
int HeadlessProvider::comEventChar(int n) const {
    const Port* p = findPort(n);
    return p ? p->eventChar : 0;
}

int HeadlessProvider::OpenComConfig(int n, const std::string&, long baud, int, int, int,
                                    int inQueue, int) {
    if (n < 1 || n > 255) return kComErrInvalidPortNumber;
    Port& p = port(n);
    p.lastOpenDetail.clear();
    if (p.openError) {
        p.lastOpenDetail = p.openErrorDetail;
        return p.openError;
    }
    if (!p.exists) {
        p.lastOpenDetail = "no such device";
        return kComErrNoSerialPortFound;
    }
    if (baud <= 0) return kComErrInvalidParameter;
    p.open = true;
    p.lost = p.lossUnheard = false;
    p.baud = baud;
    p.timeout = 5.0;
    p.inCap = inQueue > 0 ? static_cast<size_t>(inQueue) : 4096;
    p.inQ.clear();
    p.cb = nullptr;
    p.mask = p.notify = p.eventChar = 0;
    p.armed = false;
    if (p.peer) p.peer->setLineBaud(baud);
    return 0;
}

void HeadlessProvider::losePort(int n) {
    Port& p = port(n);
    if (!p.open) return;
    p.lost = p.lossUnheard = true;
    p.inQ.clear();
    p.injected.clear();
}

int HeadlessProvider::CloseCom(int n) {
    if (!portOpen(n)) return kComErrPortNotOpen;
    Port& p = port(n);
    p.open = false;
    p.cb = nullptr;
    p.inQ.clear();
    return 0;
}

int HeadlessProvider::SetComTime(int n, double seconds) {
    if (!portOpen(n)) return kComErrPortNotOpen;
    if (!(seconds >= 0)) return kComErrInvalidParameter;
    port(n).timeout = seconds;
    return 0;
}

int HeadlessProvider::SetCTSMode(int n, int mode) {
    if (!portOpen(n)) return kComErrPortNotOpen;
    port(n).ctsMode = mode;
    return 0;
}

int HeadlessProvider::ComWrt(int n, const uint8_t* data, int count) {
    if (!portOpen(n)) return kComErrPortNotOpen;
    if (count < 0 || (count > 0 && !data)) return kComErrInvalidParameter;
    Port& p = port(n);
    if (p.lost) return kComErrPortLost;
    p.written.push_back(Written{now_, std::vector<uint8_t>(data, data + count)});
    if (p.peer && count > 0) p.peer->write(data, static_cast<size_t>(count), now_);
    return count;
}

// Like the real port: waits (in virtual time, dispatching nothing) up to the port's
// time-out for the bytes asked for, and returns how many it got.
int HeadlessProvider::ComRd(int n, uint8_t* data, int count) {
    if (!portOpen(n)) return kComErrPortNotOpen;
    if (count < 0 || (count > 0 && !data)) return kComErrInvalidParameter;
    pumpSerial();
    Port& p = port(n);
    size_t want = static_cast<size_t>(count);
    double deadline = now_ + p.timeout;
    while (p.inQ.size() < want && p.open) {
        double next = p.nextArrival();
        if (next > deadline) {
            if (deadline > now_) now_ = deadline;
            pumpSerial();
            break;
        }
        now_ = std::max(next, now_ + 1e-9);
        pumpSerial();
    }
    size_t got = std::min(want, p.inQ.size());
    std::copy(p.inQ.begin(), p.inQ.begin() + static_cast<long>(got), data);
    p.inQ.erase(p.inQ.begin(), p.inQ.begin() + static_cast<long>(got));
    return static_cast<int>(got);
}

int HeadlessProvider::FlushInQ(int n) {
    if (!portOpen(n)) return kComErrPortNotOpen;
    pumpSerial();
    port(n).inQ.clear();
    return 0;
}

int HeadlessProvider::FlushOutQ(int n) {
    if (!portOpen(n)) return kComErrPortNotOpen;
    return 0;  // writes leave at once
}

int HeadlessProvider::GetInQLen(int n) {
    if (!portOpen(n)) return kComErrPortNotOpen;
    pumpSerial();
    return static_cast<int>(port(n).inQ.size());
}

int HeadlessProvider::InstallComCallback(int n, int mask, int notifyCount, int eventChar,
                                         ComCallbackPtr cb, void* data) {
    if (!portOpen(n)) return kComErrPortNotOpen;
    if (notifyCount < 0) return kComErrInvalidParameter;
    Port& p = port(n);
    p.cb = cb;
    p.cbData = data;
    p.mask = cb ? mask : 0;
    p.notify = cb ? notifyCount : 0;
    p.eventChar = eventChar;
    p.armed = cb != nullptr;  // bytes already waiting count as news
    return 0;
}

std::string HeadlessProvider::ComErrorDetail(int n) {
    const Port* p = findPort(n);
    return p ? p->lastOpenDetail : std::string();
}

std::string HeadlessProvider::ComDeviceName(int n) {
    const Port* p = findPort(n);
    if (p && !p->device.empty()) return p->device;
    if (p && p->simulator) return "simulator";
    return "/dev/ttyS" + std::to_string(n - 1);
}

// ---- files and processes
// ----------------------------------------------------------------------------

std::string HeadlessProvider::GetProjectDir() {
    if (projectDir_.empty()) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "kvex-headless-XXXXXX").string();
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
    l.handle = static_cast<int>(launches_.size()) + 1;
    launches_.push_back(l);
    if (handle) *handle = l.handle;
    return 0;
}

int HeadlessProvider::TerminateExecutable(int handle) {
    for (auto& l : launches_)
        if (l.handle == handle && !l.terminated) {
            l.terminated = true;
            return 0;
        }
    return kErr;
}

}  // namespace kvex
