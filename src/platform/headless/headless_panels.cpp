// Panels, controls and graphs: the control and graph models behind handles.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>

#include "platform/headless/headless_impl.h"

namespace kvex {

using namespace headless_detail;

using ctrl_rules::HasValue;

namespace {

// A PNG of one colour and the size of what it stands for: this provider draws nothing.
bool WritePlainPng(const std::string& path, int width, int height, int rgb) {
    // Sizes are checked before the casts below, where a negative number would turn into a huge
    // one.
    if (width <= 0 || height <= 0) return false;
    // Three bytes a pixel with no row padding: 10 by 4 pixels take 120 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        // The colour is packed as red, green, blue from the high byte down, and each cast keeps
        // the low eight bits. 0x336699 gives 0x33, 0x66 and 0x99.
        pixels[i] = static_cast<uint8_t>(rgb >> 16);
        pixels[i + 1] = static_cast<uint8_t>(rgb >> 8);
        pixels[i + 2] = static_cast<uint8_t>(rgb);
    }
    png_image image{};
    // libpng's simplified API wants the structure zeroed and the version set before use.
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows are packed tightly, as the buffer above is.
    const bool written =
        png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
    // Releases what libpng may still hold for the image, whether or not the write worked.
    png_image_free(&image);
    return written;
}

}  // namespace

// ---- panels
// ---------------------------------------------------------------------------------------

int HeadlessProvider::LoadPanel(int parent, const std::string& file, int number) {
    // Parent 0 means a top-level panel; any other number must be the handle of a loaded one.
    if (parent != 0 && !findPanel(parent)) {
        lastError_ = "LoadPanel: no parent panel " + std::to_string(parent);
        return kErr;
    }
    std::string path = FindResourceFile(file);
    if (path.empty()) {
        lastError_ = "LoadPanel: resource file not found: " + file;
        return kErr;
    }
    // Parsed resources are kept under their resolved path, so a second load of the same path
    // doesn't read the file again and won't see edits to it. A failed load stores nothing, so it
    // can be tried again.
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
    // The handle is new for each load, while the number comes from the resource. Loading panel 1
    // twice gives two independent panels with different handles and the same number.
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
    // Each definition becomes a live control with its own model, graph and timer state.
    for (const ControlDef& d : def->controls) {
        Control c;
        c.id = d.id;
        c.m = ControlModel(d);
        c.name = d.constName;
        c.callback = d.callback;
        c.image = d.image;
        c.graph = GraphModel(d.graph);
        if (d.kind == CtrlKind::StripChart) {
            // A strip chart has at least one data column, even if its definition names no traces,
            // because PlotStripChart refuses a chart without columns.
            c.strip.resize(static_cast<size_t>(std::max(d.graph.traces, 1)));
            for (int t = 1; t <= d.graph.traces; ++t) {
                Trace tr;
                // Trace numbers start at 1 and the colour list at 0. With three traces and two
                // colours, trace 3 keeps the default colour.
                if (t <= static_cast<int>(d.graph.traceColors.size()))
                    tr.color = d.graph.traceColors[static_cast<size_t>(t - 1)];
                c.traces[t] = tr;
            }
        }
        // The first tick comes a full interval after loading. The time is set for every kind, but
        // only Timer controls enter timers_.
        c.nextTick = now_ + d.interval;
        // Timers are kept as handle and id, not as pointers, so DiscardPanel can drop them by
        // handle.
        if (d.kind == CtrlKind::Timer) timers_.emplace_back(p->handle, d.id);
        p->controls.emplace(c.id, std::move(c));
    }
    // The handle is copied first because p is moved from on the next line.
    int handle = p->handle;
    panels_.emplace(handle, std::move(p));
    // panelOrder_ holds the handles in load order and must match panels_; DiscardPanel removes
    // from both. The panel stays hidden until it is displayed.
    panelOrder_.push_back(handle);
    return handle;
}

int HeadlessProvider::DisplayPanel(int panel) {
    Panel* p = findPanel(panel);
    if (!p) return kErr;
    p->visible = true;
    // A displayed panel becomes active only when no live panel is active already, so showing a
    // second one doesn't take over from the first.
    if (activePanel_ == 0 || !findPanel(activePanel_)) activePanel_ = panel;
    return 0;
}

int HeadlessProvider::HidePanel(int panel) {
    Panel* p = findPanel(panel);
    if (!p) return kErr;
    // Hiding leaves activePanel_ alone, so a hidden panel can still be the active one.
    p->visible = false;
    return 0;
}

int HeadlessProvider::DiscardPanel(int panel) {
    if (!findPanel(panel)) return kErr;
    // The children are collected before any is discarded, since each recursive call erases from
    // panels_ and would break the loop's iterator. Descendants go first: with 3 inside 2 inside 1,
    // discarding 1 removes 3, then 2, then 1.
    std::vector<int> children;
    for (const auto& [h, p] : panels_)
        if (p->parent == panel) children.push_back(h);
    for (int c : children) DiscardPanel(c);
    panels_.erase(panel);
    // Every timer entry of this handle goes with the panel, so no entry is left naming a control
    // that no longer exists.
    timers_.erase(
        std::remove_if(timers_.begin(), timers_.end(),
                       [panel](const std::pair<int, int>& t) { return t.first == panel; }),
        timers_.end());
    panelOrder_.erase(std::remove(panelOrder_.begin(), panelOrder_.end(), panel),
                      panelOrder_.end());
    // Zero means that no panel is active, and the next DisplayPanel fills the place.
    if (activePanel_ == panel) activePanel_ = 0;
    return 0;
}

int HeadlessProvider::SetPanelPos(int panel, int top, int left) {
    Panel* p = findPanel(panel);
    if (!p) return kErr;
    // Centring uses the size the panel has now: on a screen 1000 high, a panel 400 high gets top
    // 300. A later resize doesn't centre it again.
    p->top = top == VAL_AUTO_CENTER ? (screenH_ - p->height) / 2 : top;
    p->left = left == VAL_AUTO_CENTER ? (screenW_ - p->width) / 2 : left;
    return 0;
}

int HeadlessProvider::SetPanelSize(int panel, int height, int width) {
    Panel* p = findPanel(panel);
    // Zero is a valid size here; only negative ones are refused, and then neither dimension
    // changes.
    if (!p || height < 0 || width < 0) return kErr;
    p->height = height;
    p->width = width;
    return 0;
}

int HeadlessProvider::SetPanelAttribute(int panel, int a, double v) {
    Panel* p = findPanel(panel);
    if (!p) return kErr;
    // Attributes arrive as doubles and lose their fraction: 12.9 becomes 12.
    int i = static_cast<int>(v);
    switch (a) {
        case ATTR_PANEL_TOP:
            // Position goes through SetPanelPos so that VAL_AUTO_CENTER works here as well; the
            // other coordinate is passed back as it stands.
            return SetPanelPos(panel, i, p->left);
        case ATTR_PANEL_LEFT:
            return SetPanelPos(panel, p->top, i);
        case ATTR_PANEL_WIDTH:
            // Size goes through SetPanelSize so that negative values are refused.
            return SetPanelSize(panel, p->height, i);
        case ATTR_PANEL_HEIGHT:
            return SetPanelSize(panel, i, p->width);
        case ATTR_WINDOW_ZOOM:
            p->zoom = i;
            return 0;
        case ATTR_PANEL_VISIBLE:
            // Unlike DisplayPanel, this changes only the flag and never the active panel.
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
    // The title is the only text attribute a panel takes.
    if (!p || a != ATTR_TITLE) return kErr;
    p->title = v;
    return 0;
}

int HeadlessProvider::GetPanelAttribute(int panel, int a, double* v) {
    const Panel* p = findPanel(panel);
    // On any failure the caller's variable keeps its old value, which panelAttr relies on to
    // return NaN.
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
    // Looking up the control covers the panel as well, so the findPanel below can be used without
    // a check.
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
    // A value set by the program sends no event from here and passes no dimmed or visible check,
    // unlike an operator's enterValue.
    return c && c->m.setNumber(v) ? 0 : kErr;
}

int HeadlessProvider::SetCtrlVal(int panel, int control, const std::string& v) {
    Control* c = findCtrl(panel, control);
    return c && c->m.setText(v) ? 0 : kErr;
}

int HeadlessProvider::GetCtrlVal(int panel, int control, double* v) {
    const Control* c = findCtrl(panel, control);
    // The output pointer is checked before the model is asked to write through it.
    return c && v && c->m.number(v) ? 0 : kErr;
}

int HeadlessProvider::GetCtrlVal(int panel, int control, std::string* v) {
    const Control* c = findCtrl(panel, control);
    return c && v && c->m.text(v) ? 0 : kErr;
}

int HeadlessProvider::SetCtrlAttribute(int panel, int control, int a, double v) {
    Control* c = findCtrl(panel, control);
    if (!c) return kErr;
    // The old state must be read before setAttr, which may change it.
    const bool wasEnabled = c->m.def().enabled;
    if (!c->m.setAttr(a, v)) return kErr;
    // Enabling a timer that already runs leaves its schedule alone; only a real start or a new
    // interval moves it. At time 10 with an interval of 0.5, the next tick is at 10.5.
    if (a == ATTR_INTERVAL || (a == ATTR_ENABLED && !wasEnabled))
        c->nextTick = now_ + c->m.def().interval;  // a new interval or a start: a full period
    if (a == ATTR_NUM_TRACES) {
        // The count is read back from the model, so the data columns follow what the model holds
        // rather than the raw argument.
        const int traces = c->m.def().graph.traces;
        // Changing the number of traces throws away all the points plotted so far, even for traces
        // that remain.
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
    // Only text boxes can be reset; a StringEntry is refused even though enterText accepts it.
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
    // Text messages are the only controls that can be created at run time.
    if (!p || style != CTRL_TEXT_MSG) return kErr;
    ControlDef d;
    // The map is sorted by id, so its last key is the highest one. Ids 1, 2 and 7 give 8, leaving
    // the gap unfilled; an empty panel starts at 1.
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
    // Only the path is kept and the picture isn't decoded, so the file has to be there at the time
    // of this call. After a refusal the old image stays.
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
    // The plot is tied to the y axis that is active at this moment. The result is the plot's
    // handle, which DeleteGraphPlot takes, or kErr for any negative answer.
    const int h =
        c->graph.addXY(x, y, count, plotStyle, pointStyle, lineStyle, color, c->m.activeYAxis());
    return h < 0 ? kErr : h;
}

int HeadlessProvider::PlotRectangle(int panel, int control, double x1, double y1, double x2,
                                    double y2, int color, int fillColor) {
    Control* c = findCtrl(panel, control);
    if (!c || c->m.kind() != CtrlKind::Graph) return kErr;
    // As with PlotXY, the active y axis at the time of the call is the one used.
    return c->graph.addRectangle(x1, y1, x2, y2, color, fillColor, c->m.activeYAxis());
}

// Points come interleaved by trace: value i belongs to trace i % traces.
int HeadlessProvider::PlotStripChart(int panel, int control, const double* values, int count) {
    Control* c = findCtrl(panel, control);
    if (!c || c->m.kind() != CtrlKind::StripChart || count < 0 || (count > 0 && !values))
        return kErr;
    // With three traces, six values add two points to each: values 0 and 3 go to the first. Seven
    // values are refused before anything is stored, so the traces stay equally long. A count of
    // zero succeeds and adds nothing.
    size_t traces = c->strip.size();
    if (traces == 0 || static_cast<size_t>(count) % traces != 0) return kErr;
    for (int i = 0; i < count; ++i) c->strip[static_cast<size_t>(i) % traces].push_back(values[i]);
    // The cap is applied after the new points are in, cutting from the front: a trace of 100005
    // points loses its 5 oldest.
    for (auto& s : c->strip)
        if (s.size() > kMaxStripPoints)
            s.erase(s.begin(), s.begin() + static_cast<long>(s.size() - kMaxStripPoints));
    return 0;
}

int HeadlessProvider::ClearStripChart(int panel, int control) {
    Control* c = findCtrl(panel, control);
    if (!c || c->m.kind() != CtrlKind::StripChart) return kErr;
    // Only the points go; the columns themselves stay, so the next PlotStripChart finds the same
    // number of traces.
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
    // Strip charts keep their axes in the same GraphModel as graphs, so both kinds are accepted.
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
    // Style and colour are whole numbers passed as doubles, and the fraction is dropped. Other
    // attributes are refused.
    if (a == ATTR_CURSOR_POINT_STYLE)
        return c->graph.setCursorPointStyle(n, static_cast<int>(v)) ? 0 : kErr;
    if (a == ATTR_CURSOR_COLOR) return c->graph.setCursorColor(n, static_cast<int>(v)) ? 0 : kErr;
    return kErr;
}

int HeadlessProvider::SetGraphViewFrozen(int panel, int control, int frozen) {
    Control* c = findCtrl(panel, control);
    if (!c || (c->m.kind() != CtrlKind::Graph && c->m.kind() != CtrlKind::StripChart)) return kErr;
    // Zero thaws the view; any other number freezes it.
    if (!frozen) {
        c->graph.thaw();
        return 0;
    }
    // Freezing hands the graph the window given by its x axis and its left y axis; the right y
    // axis has no part in it.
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
    // Control 0 stands for the whole panel, saved at its size in its background colour.
    if (control == 0) return WritePlainPng(path, p->width, p->height, p->backColor) ? 0 : kErr;
    const Control* c = findCtrl(panel, control);
    if (!c) return kErr;
    // A single control is saved as a white rectangle of its own size. WritePlainPng refuses a
    // width or height of zero, which comes back as kErr.
    return WritePlainPng(path, static_cast<int>(c->m.attr(ATTR_WIDTH)),
                         static_cast<int>(c->m.attr(ATTR_HEIGHT)), VAL_WHITE)
               ? 0
               : kErr;
}

GraphModel* HeadlessProvider::graphModel(int panel, int control) {
    Control* c = findCtrl(panel, control);
    if (!c || (c->m.kind() != CtrlKind::Graph && c->m.kind() != CtrlKind::StripChart))
        return nullptr;
    // The pointer leads into the panel's own control, so it must not be used after the panel is
    // discarded.
    return &c->graph;
}

int HeadlessProvider::SetTraceAttribute(int panel, int control, int t, int a, double v) {
    Control* c = findCtrl(panel, control);
    if (!c || (c->m.kind() != CtrlKind::StripChart && c->m.kind() != CtrlKind::Graph) || t < 1)
        return kErr;
    // Strip chart traces must exist already, while a graph takes any number from 1 up.
    if (c->m.kind() == CtrlKind::StripChart && t > static_cast<int>(c->strip.size())) return kErr;
    // Indexing the map creates a trace with default settings the first time its number is used.
    Trace& tr = c->traces[t];
    if (a == ATTR_TRACE_COLOR)
        tr.color = static_cast<int>(v);
    else if (a == ATTR_TRACE_VISIBLE)
        tr.visible = v != 0;
    else
        return kErr;
    return 0;
}

}  // namespace kvex
