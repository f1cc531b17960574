// The test driver: operator actions as a person makes them, and what the controls show.
#include <cmath>
#include <limits>

#include "platform/headless/headless_impl.h"

namespace kvex {

using namespace headless_detail;

using ctrl_rules::HasValue;

// ---- operator actions ------------------------------------------------------------------------

bool HeadlessProvider::press(int panel, int control) {
    // If heldInput takes the action, the press returns true before the control is looked up, so
    // true doesn't prove that the control exists. The closure repeats the whole call, so the
    // checks below run when it is carried out.
    if (heldInput([=] { press(panel, control); })) return true;
    Control* c = findCtrl(panel, control);
    if (!c || c->m.dimmed() || !c->m.visible()) return false;
    // The kind is copied because c may be gone once an event has been dispatched.
    CtrlKind kind = c->m.kind();
    findPanel(panel)->activeCtrl = control;
    // A positive result from the click dispatch ends the press: nothing flips and no commit
    // follows.
    if (dispatchInput(panel, control, EVENT_LEFT_CLICK, 0, 0) > 0) return true;
    bool flips = kind == CtrlKind::ToggleButton || kind == CtrlKind::RadioButton ||
                 kind == CtrlKind::BinarySwitch;
    bool commits = flips || kind == CtrlKind::CommandButton || kind == CtrlKind::PictureButton;
    if (flips) {
        // A click handler may have discarded the panel, so the control is looked up again instead
        // of using the old pointer.
        c = findCtrl(panel, control);
        if (!c) return true;
        // Any nonzero value becomes 0 and 0 becomes 1. The value is stored before the event goes
        // out, so a handler that reads the control sees the new state.
        c->m.takeValue(c->m.value() != 0 ? 0 : 1);
        dispatchCtrl(panel, control, EVENT_VAL_CHANGED, 0, 0);
    }
    // Plain buttons commit without a value change; switches commit after theirs, provided the
    // handler left the control in place.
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
    // The single right click goes out first, with its own checks, and a refusal there stops the
    // double click too.
    if (!rightClick(panel, control)) return false;
    if (findCtrl(panel, control)) dispatchInput(panel, control, EVENT_RIGHT_DOUBLE_CLICK, 0, 0);
    return true;
}

bool HeadlessProvider::keyPress(int panel, int control, int key) {
    if (heldInput([=] { keyPress(panel, control, key); })) return true;
    Control* c = findCtrl(panel, control);
    if (!c || c->m.dimmed() || !c->m.visible()) return false;
    // The key travels as the first data argument of the event.
    dispatchInput(panel, control, EVENT_KEYPRESS, key, 0);
    return true;
}

bool HeadlessProvider::enterValue(int panel, int control, double v) {
    if (heldInput([=] { enterValue(panel, control, v); })) return true;
    Control* c = findCtrl(panel, control);
    if (!c || c->m.dimmed() || !c->m.visible()) return false;
    const CtrlKind kind = c->m.kind();
    // Indicators hold a value too, but an operator can't type into them.
    if (!HasValue(kind) || kind == CtrlKind::NumericDisplay || kind == CtrlKind::Led) return false;
    const ControlDef& d = c->m.def();
    // The limits are sorted first because std::clamp needs the lower bound before the upper one.
    // With min 10 and max 0, an entry of 12 becomes 10. NaN and infinities skip the clamp and
    // reach setNumber unchanged.
    if (ctrl_rules::IsNumericKind(kind) && std::isfinite(v))
        v = std::clamp(v, std::min(d.min, d.max), std::max(d.min, d.max));  // what it lets in
    // A refused number leaves the active control as it was and sends no event.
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
    // The text is stored before the events, in the same order as enterValue: value, change,
    // commit.
    c->m.takeText(t);
    findPanel(panel)->activeCtrl = control;
    dispatchCtrl(panel, control, EVENT_VAL_CHANGED, 0, 0);
    if (findCtrl(panel, control)) dispatchCtrl(panel, control, EVENT_COMMIT, 0, 0);
    return true;
}

bool HeadlessProvider::selectItem(int panel, int control, int index) {
    const Control* c = findCtrl(panel, control);
    double v = 0;
    // The index is turned into the item's value at once; the rest is enterValue's work, with its
    // checks and events. If that entry is held, the value is already fixed, even if the list
    // changes meanwhile.
    return c && c->m.valueAt(index, &v) && enterValue(panel, control, v);
}

bool HeadlessProvider::closePanel(int panel) {
    if (!findPanel(panel)) return false;
    // This only sends the event; hiding or discarding the panel is not done in this method.
    dispatchPanel(panel, EVENT_CLOSE, 0, 0);
    return true;
}

// ---- reading controls ----------------------------------------------------------------------

double HeadlessProvider::value(int panel, int control) const {
    const Control* c = findCtrl(panel, control);
    // NaN marks both a missing control and a kind that has no value, so compare with std::isnan
    // rather than ==.
    if (!c || !HasValue(c->m.kind())) return std::nan("");
    return c->m.value();
}
std::string HeadlessProvider::text(int panel, int control) const {
    const Control* c = findCtrl(panel, control);
    std::string t;
    // A missing control and a control without text both give an empty string.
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
    // GetPanelAttribute isn't const but changes nothing in the provider. It leaves v untouched on
    // failure, so NaN comes back for an unknown panel or attribute.
    const_cast<HeadlessProvider*>(this)->GetPanelAttribute(panel, a, &v);
    return v;
}
std::vector<HeadlessProvider::Plot> HeadlessProvider::plots(int panel, int control) const {
    const Control* c = findCtrl(panel, control);
    return c ? c->graph.plots() : std::vector<Plot>();
}
HeadlessProvider::Cursor HeadlessProvider::cursor(int panel, int control, int n) const {
    const Control* c = findCtrl(panel, control);
    // Cursors count from 1: cursor 1 is element 0. A number out of range gives a default Cursor.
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
    // The search uses find, so asking for an unknown trace doesn't add one.
    auto it = c->traces.find(t);
    return it == c->traces.end() ? Trace{} : it->second;
}
std::vector<double> HeadlessProvider::stripData(int panel, int control, int t) const {
    const Control* c = findCtrl(panel, control);
    // Traces count from 1 here, while the strip vector counts from 0.
    if (!c || t < 1 || t > static_cast<int>(c->strip.size())) return {};
    return c->strip[static_cast<size_t>(t - 1)];
}

}  // namespace kvex
