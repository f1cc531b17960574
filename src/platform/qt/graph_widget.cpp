/*
 * Keeps the state of a graph or strip chart and turns calls and pointer input into repaints.
 * Plots, cursors, axes and the held view live in model_, strip values in one queue per trace.
 * Changes to the plotted data go through updatePlot, which can spare the scales; other changes
 * repaint the whole widget. axisRange is the common source of the ranges for margins, scales and
 * curves. While the graph is frozen it hands out the model's view for x and the left axis, and
 * wheel, pinch and drag change that view after converting positions with toData.
 */
#include "platform/qt/graph_widget.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QPinchGesture>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/platform.h"

namespace kvex {

namespace {

// Colours of strip-chart traces the layout leaves open.
const int kDefaultTraceColors[] = {0x000000, 0xFF0000, 0xC00000, 0x008000,
                                   0x008000, 0x006000, 0x0000FF, 0x808000};

}  // namespace

GraphWidget::GraphWidget(const ControlDef& def, bool stripChart, QWidget* parent)
    : QWidget(parent), strip_(stripChart), model_(def.graph, VAL_SOLID_CIRCLE) {
    const GraphDef& g = def.graph;
    rightAxisShown_ = g.rightYAxis;
    xname_ = g.xname;
    yname_ = g.yname;
    xprecision_ = g.xprecision;
    yprecision_ = g.yprecision;
    plotBg_ = g.plotBgColor;
    grid_ = g.gridColor;
    // At least one point, so that the queues can hold a value even if the layout says 0.
    pointsPerScreen_ = std::max(1, g.pointsPerScreen);
    traceNames_ = g.traceNames;
    if (strip_) {
        // Must come before the colours of the layout: it creates the traces and gives them default
        // colours, which stay for traces the layout has no colour for.
        setNumTraces(std::max(1, g.traces));
        for (size_t i = 0; i < traces_.size() && i < g.traceColors.size(); ++i)
            traces_[i].color = g.traceColors[i];
    }
    // Qt then skips clearing the background, which holds only as long as paintEvent covers the
    // whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int GraphWidget::addXY(const double* x, const double* y, int count, int plotStyle, int pointStyle,
                       int lineStyle, int color) {
    // The plot is tied to the y axis active at this moment. A negative handle means nothing was
    // added, so nothing is repainted.
    const int h = model_.addXY(x, y, count, plotStyle, pointStyle, lineStyle, color, activeYAxis_);
    if (h >= 0) updatePlot();
    return h;
}

int GraphWidget::addRectangle(double x1, double y1, double x2, double y2, int color,
                              int fillColor) {
    const int h = model_.addRectangle(x1, y1, x2, y2, color, fillColor, activeYAxis_);
    updatePlot();
    return h;
}

bool GraphWidget::deletePlot(int handle) {
    // A handle the model refuses causes no repaint.
    if (!model_.deletePlot(handle)) return false;
    updatePlot();
    return true;
}

bool GraphWidget::setAxis(int axis, int mode, double min, double max) {
    if (!model_.setAxis(axis, mode, min, max)) return false;
    // Giving the right axis a range also makes it visible, which moves the plot's right edge.
    if (axis == VAL_RIGHT_YAXIS) rightAxisShown_ = true;
    update();
    return true;
}

const GraphWidget::Axis& GraphWidget::axis(int axis) const { return model_.axis(axis); }

void GraphWidget::axisRange(int which, double* min, double* max) const {
    // An index out of range is moved to the nearest valid one, so the outputs are written in any
    // case.
    which = std::clamp(which, 0, 2);
    // The held view has a single pair of y limits, for the left axis; the right axis keeps its own
    // range while frozen.
    if (model_.frozen() && which != VAL_RIGHT_YAXIS) {
        const GraphView& v = model_.view();
        *min = which == VAL_XAXIS ? v.x0 : v.y0;
        *max = which == VAL_XAXIS ? v.x1 : v.y1;
        return;
    }
    // The stored limits are written first, so they remain the answer when autoscaling finds no
    // data.
    const Axis& a = model_.axis(which);
    *min = a.min;
    *max = a.max;
    if (a.mode != VAL_AUTOSCALE) return;
    double lo = INFINITY, hi = -INFINITY;
    auto take = [&](double v) {
        // NaN and infinite values are skipped; one of them would otherwise spoil the range for the
        // whole axis.
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    if (strip_) {
        // A strip chart's x range is its number of slots, not its data: 100 points per screen give
        // 0 to 99. For y, the visible traces count together, whichever y axis is asked for.
        if (which == VAL_XAXIS) {
            lo = 0;
            hi = pointsPerScreen_ - 1;
        } else {
            for (const auto& t : traces_)
                if (t.visible)
                    for (double v : t.values) take(v);
        }
    } else {
        for (const auto& p : model_.plots()) {
            // A y axis looks at its own plots, while the x axis takes in the plots of both.
            if (which != VAL_XAXIS && p.yaxis != which) continue;
            if (p.rectangle) {
                take(which == VAL_XAXIS ? p.x1 : p.y1);
                take(which == VAL_XAXIS ? p.x2 : p.y2);
            } else {
                for (double v : (which == VAL_XAXIS ? p.x : p.y)) take(v);
            }
        }
    }
    // Still crossed, so no finite value was found and the stored limits stand.
    if (lo > hi) return;
    // Flat data gets a range around it, so that it can be scaled: a constant 5 is shown from 4 to
    // 6.
    if (lo == hi) {
        lo -= 1;
        hi += 1;
    }
    *min = lo;
    *max = hi;
}

bool GraphWidget::setCursor(int index, double x, double y) {
    if (!model_.setCursor(index, x, y)) return false;
    update();
    return true;
}

bool GraphWidget::cursorAt(int index, double* x, double* y) const {
    return model_.cursorAt(index, x, y);
}

bool GraphWidget::setCursorPointStyle(int index, int style) {
    if (!model_.setCursorPointStyle(index, style)) return false;
    update();
    return true;
}

bool GraphWidget::setCursorColor(int index, int color) {
    if (!model_.setCursorColor(index, color)) return false;
    update();
    return true;
}

void GraphWidget::setXName(const std::string& s) {
    xname_ = s;
    // A name that appears or goes away changes the margins, so the whole widget is repainted.
    update();
}
void GraphWidget::setYName(const std::string& s) {
    yname_ = s;
    update();
}
void GraphWidget::setXPrecision(int p) {
    xprecision_ = std::clamp(p, 0, 15);
    update();
}
void GraphWidget::setYPrecision(int p) {
    yprecision_ = std::clamp(p, 0, 15);
    update();
}
void GraphWidget::setTitle(const QString& t) {
    title_ = t;
    update();
}

void GraphWidget::setNumTraces(int n) {
    n = std::clamp(n, 1, 64);
    size_t old = traces_.size();
    traces_.resize(n);
    // Traces that were there before keep their colours. The table has eight entries and repeats,
    // so trace 9 starts again with the first.
    for (size_t i = old; i < traces_.size(); ++i)
        traces_[i].color = kDefaultTraceColors[i % (sizeof kDefaultTraceColors / sizeof(int))];
    // Interleaving changes with the trace count: old points no longer line up.
    for (auto& t : traces_) t.values.clear();
    update();
}

void GraphWidget::setPointsPerScreen(int n) {
    pointsPerScreen_ = std::clamp(n, 1, 1000000);
    // Drops the oldest values, so a shorter screen keeps the newest part of the curve.
    for (auto& t : traces_)
        while (static_cast<int>(t.values.size()) > pointsPerScreen_) t.values.pop_front();
    update();
}

void GraphWidget::appendStrip(const double* values, int count) {
    if (!values || count <= 0 || traces_.empty()) return;
    const int n = static_cast<int>(traces_.size());
    for (int i = 0; i < count; ++i) {
        // Every call starts again at trace 1: with two traces, three values go to traces 1, 2 and
        // 1. Pass a multiple of the trace count to keep the traces level.
        auto& q = traces_[i % n].values;
        q.push_back(values[i]);
        // Removing one value is enough, since the queue was within the limit before the push.
        if (static_cast<int>(q.size()) > pointsPerScreen_) q.pop_front();
    }
    updatePlot();
}

void GraphWidget::clearStrip() {
    for (auto& t : traces_) t.values.clear();
    updatePlot();
}

bool GraphWidget::setTraceColor(int index, int color) {
    if (index < 1 || index > numTraces()) return false;
    traces_[index - 1].color = color;
    update();
    return true;
}

bool GraphWidget::setTraceVisible(int index, bool visible) {
    if (index < 1 || index > numTraces()) return false;
    // A hidden trace goes on collecting values, but no longer counts for the autoscaled range or
    // the legend.
    traces_[index - 1].visible = visible;
    update();
    return true;
}

// The pointer leads into traces_ and may not be kept across setNumTraces, which can move the
// elements.
const GraphWidget::Trace* GraphWidget::trace(int index) const {
    if (index < 1 || index > numTraces()) return nullptr;
    return &traces_[index - 1];
}

// Empty for graphs. Traces beyond the list of names, hidden ones and those with an empty name are
// left out.
std::vector<GraphWidget::LegendEntry> GraphWidget::legend() const {
    std::vector<LegendEntry> out;
    if (!strip_) return out;
    for (size_t i = 0; i < traces_.size() && i < traceNames_.size(); ++i) {
        if (!traces_[i].visible || traceNames_[i].empty()) continue;
        const LegendEntry e{QString::fromStdString(traceNames_[i]), traces_[i].color};
        // Traces with the same name and colour share one entry; the same name in two colours gives
        // two.
        const bool known = std::any_of(out.begin(), out.end(), [&](const LegendEntry& o) {
            return o.name == e.name && o.color == e.color;
        });
        if (!known) out.push_back(e);
    }
    return out;
}

// Flattens the entries into one string that the frame key can compare: a trace U in 0x0000FF
// becomes "U#255;".
QString GraphWidget::LegendKey(const std::vector<LegendEntry>& entries) {
    QString key;
    for (const LegendEntry& e : entries)
        key += e.name + QChar('#') + QString::number(e.color) + ';';
    return key;
}

// About one mark per 40 pixels across and per 20 pixels up; at least three may be asked
// for, so that a low graph still gets a mark above its zero.
AxisTicks GraphWidget::TicksFor(double lo, double hi, int room) {
    return NiceTicks(lo, hi, std::max(3, room));
}

AxisTicks GraphWidget::xTicks() const {
    return TicksFor(xmin(), xmax(), std::min(11, plotArea().width() / 40 + 1));
}

AxisTicks GraphWidget::yTicks() const {
    double lo, hi;
    axisRange(VAL_LEFT_YAXIS, &lo, &hi);
    return TicksFor(lo, hi, std::min(9, plotArea().height() / 20 + 1));
}

QRect GraphWidget::plotArea() const {
    // Small graphs (the bar graphs) carry no scale: the plot takes what the title leaves.
    if (height() < 80 || width() < 120)
        return rect().adjusted(1, title_.isEmpty() ? 1 : 15, -2, -2);
    // The scales take the room their widest number needs, so that no label runs into
    // the axis name or the plot.
    const QFontMetrics fm(scaleFont());
    double ly0, ly1, ry0, ry1;
    axisRange(VAL_LEFT_YAXIS, &ly0, &ly1);
    axisRange(VAL_RIGHT_YAXIS, &ry0, &ry1);
    auto widest = [&](double lo, double hi) {
        return std::max(fm.horizontalAdvance(QString::number(lo, 'f', yprecision_)),
                        fm.horizontalAdvance(QString::number(hi, 'f', yprecision_)));
    };
    int top = title_.isEmpty() ? 8 : QFontMetrics(font()).height() + 6;
    // Numbers 20 pixels wide and a line height of 12 give 20 + 8 = 28, or 44 with an axis name (12
    // + 4 more).
    int left = widest(ly0, ly1) + 8 + (yname_.empty() ? 0 : fm.height() + 4);
    int right = rightAxisShown_ && !strip_ ? widest(ry0, ry1) + 10 : 12;
    // The axis name and the legend share a row under the numbers.
    const bool nameRow = !xname_.empty() || !legend().empty();
    // With a line height of 12 the margin is 18 pixels, or 32 when the shared row is needed.
    int bottom = fm.height() + 6 + (nameRow ? fm.height() + 2 : 0);
    return rect().adjusted(left, top, -right, -bottom);
}

QFont GraphWidget::scaleFont() const {
    QFont small = font();
    // Qt reports a pixel size of -1 for a font set in points, so the two cases are reduced
    // separately, each with a lower limit that keeps the numbers legible.
    if (font().pixelSize() > 0)
        small.setPixelSize(std::max(9, font().pixelSize() - 1));
    else
        small.setPointSizeF(std::max(6.0, font().pointSizeF() - 1));
    return small;
}

double GraphWidget::xmin() const {
    double lo, hi;
    axisRange(VAL_XAXIS, &lo, &hi);
    return strip_ && !model_.frozen() ? 0.0 : lo;
}

double GraphWidget::xmax() const {
    double lo, hi;
    axisRange(VAL_XAXIS, &lo, &hi);
    // A live strip chart with one point per screen would have a range of 0 to 0; the minimum of 1
    // gives it a width.
    return strip_ && !model_.frozen() ? std::max(1, pointsPerScreen_ - 1) : hi;
}

GraphView GraphWidget::shownView() const {
    GraphView v;
    v.x0 = xmin();
    v.x1 = xmax();
    axisRange(VAL_LEFT_YAXIS, &v.y0, &v.y1);
    return v;
}

void GraphWidget::setFrozen(bool on) {
    // Freezing twice must not overwrite heldAt_ with a view that was zoomed since.
    if (on == model_.frozen()) return;
    drag_ = Drag::None;
    // A pinch zooms a held picture on a touch screen; a live graph leaves touches alone.
    if (on) {
        // Read before freeze, because from then on the range methods answer from the held view and
        // not from the live axes.
        heldAt_ = shownView();
        model_.freeze(heldAt_);
        grabGesture(Qt::PinchGesture);
    } else {
        model_.thaw();
        ungrabGesture(Qt::PinchGesture);
    }
    update();
}

// The reverse of the mapping in paintEvent, for the left y axis. It reads the held view, so
// callers use it while frozen. With the area from x = 50, 200 wide, and a view of 0 to 10, x = 100
// gives 2.5.
QPointF GraphWidget::toData(QPointF at) const {
    const QRect area = plotArea();
    const GraphView& v = model_.view();
    const double fx = (at.x() - area.left()) / std::max(1, area.width());
    const double fy = (area.bottom() - at.y()) / std::max(1, area.height());
    return {v.x0 + fx * (v.x1 - v.x0), v.y0 + fy * (v.y1 - v.y0)};
}

bool GraphWidget::event(QEvent* e) {
    if (e->type() == QEvent::Gesture && model_.frozen()) {
        auto* ge = static_cast<QGestureEvent*>(e);
        if (auto* pinch = static_cast<QPinchGesture*>(ge->gesture(Qt::PinchGesture))) {
            const QPointF at = mapFromGlobal(pinch->centerPoint());
            // Both centres are converted in the same view, before the pan, so their difference is
            // the distance the fingers moved in data units.
            const QPointF before = toData(mapFromGlobal(pinch->lastCenterPoint()));
            const QPointF now = toData(at);
            model_.pan(before.x() - now.x(), before.y() - now.y());
            if (pinch->scaleFactor() > 0) {
                // Converted anew, since the pan has changed the view. Fingers spread to twice the
                // distance give a factor of 0.5, so half the range is shown.
                const QPointF c = toData(at);
                model_.zoomAt(1.0 / pinch->scaleFactor(), c.x(), c.y());
            }
            ge->accept(pinch);
            update();
            return true;
        }
    }
    return QWidget::event(e);
}

void GraphWidget::wheelEvent(QWheelEvent* e) {
    if (!model_.frozen()) return QWidget::wheelEvent(e);
    const int steps = e->angleDelta().y();
    // A purely sideways scroll has no vertical steps and changes nothing.
    if (steps == 0) return;
    const QPointF c = toData(e->position());
    // One notch (120) comes 20 % closer or goes as far back.
    model_.zoomAt(std::pow(0.8, steps / 120.0), c.x(), c.y());
    update();
    e->accept();
}

void GraphWidget::mousePressEvent(QMouseEvent* e) {
    if (!model_.frozen()) return QWidget::mousePressEvent(e);
    // The left button draws a box, or pans with Shift; the middle button pans. Others go to the
    // base class.
    const bool pan = e->button() == Qt::MiddleButton ||
                     (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ShiftModifier));
    if (!pan && e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    drag_ = pan ? Drag::Pan : Drag::Box;
    dragFrom_ = dragTo_ = e->position().toPoint();
    e->accept();
}

void GraphWidget::mouseMoveEvent(QMouseEvent* e) {
    // A drag starts only in a frozen graph, and setFrozen ends it, so toData has a held view to
    // read here.
    if (drag_ == Drag::None) return QWidget::mouseMoveEvent(e);
    const QPoint at = e->position().toPoint();
    if (drag_ == Drag::Pan) {
        // Pans by the step since the last move, not since the press, because the view has already
        // followed the earlier steps.
        const QPointF a = toData(dragTo_), b = toData(at);
        model_.pan(a.x() - b.x(), a.y() - b.y());
    }
    dragTo_ = at;
    update();
}

void GraphWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (drag_ == Drag::None) return QWidget::mouseReleaseEvent(e);
    const QPoint at = e->position().toPoint();
    // A click is no box: a few pixels of hand tremor are not a zoom.
    if (drag_ == Drag::Box && (at - dragFrom_).manhattanLength() > 6) {
        const QPointF a = toData(dragFrom_), b = toData(at);
        model_.zoomTo(a.x(), a.y(), b.x(), b.y());
    }
    drag_ = Drag::None;
    update();
}

// Qt sends this in place of the second press, so no drag begins. heldAt_ is untouched by zooms and
// pans and brings back the first view.
void GraphWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!model_.frozen()) return QWidget::mouseDoubleClickEvent(e);
    model_.thaw();
    model_.freeze(heldAt_);
    update();
}

}  // namespace kvex
