/*
 * Keeps one graph control's plots, cursors and axis ranges, plus a view that can be held and
 * moved, and works out round tick marks. Plots go by a handle from a growing counter, cursors by a
 * number from 1, and axes by their index in a fixed array. Zooming and panning each compute a
 * candidate box and pass it to setView, which refuses it unless freeze has set a starting view and
 * the box is usable. A refused call reports through its result and leaves the model as it was.
 */
#include "platform/graph_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kvex {

GraphModel::GraphModel(const GraphDef& def, int cursorStyle) {
    axes_[VAL_XAXIS] = GraphAxis{VAL_MANUAL, def.xmin, def.xmax};
    axes_[VAL_LEFT_YAXIS] = GraphAxis{VAL_MANUAL, def.ymin, def.ymax};
    axes_[VAL_RIGHT_YAXIS] = GraphAxis{VAL_MANUAL, def.y2min, def.y2max};
    // A negative count gives no cursors; cast to size_t unclamped it would ask for a huge vector.
    cursors_.resize(static_cast<size_t>(std::max(0, def.cursors)));
    for (GraphCursor& c : cursors_) c.pointStyle = cursorStyle;
}

int GraphModel::addXY(const double* x, const double* y, int count, int plotStyle, int pointStyle,
                      int lineStyle, int color, int yaxis) {
    // Null arrays are accepted only with a count of 0, which still adds an empty plot with a
    // handle of its own.
    if (count < 0 || (count > 0 && (!x || !y))) return -1;
    GraphPlot p;
    // Deleting plots never turns the counter back, so an old handle cannot come to mean a newer
    // plot.
    p.handle = nextHandle_++;
    p.x.assign(x, x + count);
    p.y.assign(y, y + count);
    p.plotStyle = plotStyle;
    p.pointStyle = pointStyle;
    p.lineStyle = lineStyle;
    p.color = color;
    p.yaxis = yaxis;
    plots_.push_back(std::move(p));
    return plots_.back().handle;
}

int GraphModel::addRectangle(double x1, double y1, double x2, double y2, int color, int fillColor,
                             int yaxis) {
    GraphPlot p;
    p.handle = nextHandle_++;
    p.rectangle = true;
    p.x1 = x1;
    p.y1 = y1;
    p.x2 = x2;
    p.y2 = y2;
    p.color = color;
    p.fillColor = fillColor;
    p.yaxis = yaxis;
    plots_.push_back(std::move(p));
    return plots_.back().handle;
}

bool GraphModel::deletePlot(int handle) {
    if (handle == -1) {
        plots_.clear();
        return true;
    }
    auto it = std::find_if(plots_.begin(), plots_.end(),
                           [handle](const GraphPlot& p) { return p.handle == handle; });
    if (it == plots_.end()) return false;
    plots_.erase(it);
    return true;
}

bool GraphModel::setAxis(int axis, int mode, double min, double max) {
    if (axis < VAL_XAXIS || axis > VAL_RIGHT_YAXIS) return false;
    if (mode != VAL_MANUAL && mode != VAL_AUTOSCALE) return false;
    // Written as a negation so that NaN is refused too, since it fails every comparison. Autoscale
    // stores its range unchecked.
    if (mode == VAL_MANUAL && !(min < max)) return false;
    axes_[axis] = GraphAxis{mode, min, max};
    return true;
}

const GraphAxis& GraphModel::axis(int axis) const {
    return axes_[std::clamp(axis, static_cast<int>(VAL_XAXIS), static_cast<int>(VAL_RIGHT_YAXIS))];
}

GraphCursor* GraphModel::cursor(int index) {
    if (index < 1 || index > static_cast<int>(cursors_.size())) return nullptr;
    return &cursors_[static_cast<size_t>(index - 1)];
}

bool GraphModel::setCursor(int index, double x, double y) {
    GraphCursor* c = cursor(index);
    if (!c) return false;
    c->x = x;
    c->y = y;
    return true;
}

bool GraphModel::cursorAt(int index, double* x, double* y) const {
    if (index < 1 || index > static_cast<int>(cursors_.size())) return false;
    const GraphCursor& c = cursors_[static_cast<size_t>(index - 1)];
    if (x) *x = c.x;
    if (y) *y = c.y;
    return true;
}

bool GraphModel::setCursorPointStyle(int index, int style) {
    GraphCursor* c = cursor(index);
    if (!c) return false;
    c->pointStyle = style;
    return true;
}

bool GraphModel::setCursorColor(int index, int color) {
    GraphCursor* c = cursor(index);
    if (!c) return false;
    c->color = color;
    return true;
}

void GraphModel::freeze(const GraphView& shown) {
    if (frozen_) return;
    frozen_ = true;
    view_ = shown;
}

bool GraphModel::setView(const GraphView& v) {
    if (!frozen_) return false;
    for (double d : {v.x0, v.x1, v.y0, v.y1})
        if (!std::isfinite(d)) return false;
    // A span that small no longer tells one sample from the next.
    auto usable = [](double lo, double hi) {
        // The smallest span grows with the coordinates: near 1e6 it must exceed 1e-3, while close
        // to zero the floor of 1.0 makes it 1e-9.
        return hi > lo && hi - lo > 1e-9 * std::max(1.0, std::max(std::fabs(lo), std::fabs(hi)));
    };
    if (!usable(v.x0, v.x1) || !usable(v.y0, v.y1)) return false;
    view_ = v;
    return true;
}

bool GraphModel::zoomAt(double factor, double x, double y) {
    if (!(factor > 0) || !std::isfinite(factor)) return false;
    const GraphView& v = view_;
    // Each edge's distance from the point is scaled by the factor. With x from 0 to 10, factor 0.5
    // at x = 4 gives 2 to 7, and 4 is still 40% of the way across.
    return setView({x - (x - v.x0) * factor, x + (v.x1 - x) * factor, y - (y - v.y0) * factor,
                    y + (v.y1 - y) * factor});
}

bool GraphModel::zoomTo(double xa, double ya, double xb, double yb) {
    return setView({std::min(xa, xb), std::max(xa, xb), std::min(ya, yb), std::max(ya, yb)});
}

bool GraphModel::pan(double dx, double dy) {
    return setView({view_.x0 + dx, view_.x1 + dx, view_.y0 + dy, view_.y1 + dy});
}

AxisTicks NiceTicks(double lo, double hi, int maxTicks) {
    AxisTicks t;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo) || maxTicks < 2) return t;
    // The smallest step that keeps to maxTicks, then rounded up to a round one. For 0 to 1 with 6
    // ticks raw is 0.2, so the power is 0.1, the mantissa 2, and six marks run from 0 to 1.
    const double raw = (hi - lo) / (maxTicks - 1);
    const int exponent = static_cast<int>(std::floor(std::log10(raw)));
    const double power = std::pow(10.0, exponent);
    const double f = raw / power;
    // Rounding noise in raw must not push a 2 up to a 5.
    const double mantissa = f <= 1.0 + 1e-9 ? 1 : f <= 2.0 + 1e-9 ? 2 : f <= 5.0 + 1e-9 ? 5 : 10;
    t.step = mantissa * power;
    const double eps = 1e-9;
    // Marks are counted in whole steps. The eps keeps one that lies on an end of the range: a
    // quotient of 3.0000000001 still starts at 3, not 4.
    const double firstIndex = std::ceil(lo / t.step - eps);
    const double lastIndex = std::floor(hi / t.step + eps);
    t.count = std::clamp(static_cast<int>(lastIndex - firstIndex) + 1, 0, maxTicks);
    t.first = firstIndex * t.step;
    if (t.first == 0) t.first = 0;  // no "-0"
    // A mantissa of 10 moves the step up a decade and saves one decimal: raw 0.07 has exponent -2
    // but gives step 0.1, so one place is enough.
    t.decimals = mantissa == 10 ? std::max(0, -exponent - 1) : std::max(0, -exponent);
    return t;
}

}  // namespace kvex
