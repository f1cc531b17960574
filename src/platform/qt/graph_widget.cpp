#include "platform/qt/graph_widget.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QPolygonF>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/platform.h"

namespace kvex {

namespace {

QColor rgb(int c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
bool transparent(int c) { return c < 0 || c >= VAL_TRANSPARENT; }

// Colours of strip-chart traces the layout leaves open.
const int kDefaultTraceColors[] = {0x000000, 0xFF0000, 0xC00000, 0x008000,
                                   0x008000, 0x006000, 0x0000FF, 0x808000};

Qt::PenStyle penStyle(int lineStyle) {
    switch (lineStyle) {
        case VAL_DASH:
            return Qt::DashLine;
        case VAL_DOT:
            return Qt::DotLine;
        default:
            return Qt::SolidLine;
    }
}

void drawPoint(QPainter& p, QPointF at, int style, const QColor& c) {
    const double r = 3.5;
    switch (style) {
        case VAL_SOLID_CIRCLE:
            p.setPen(c);
            p.setBrush(c);
            p.drawEllipse(at, r, r);
            break;
        case VAL_SOLID_SQUARE:
            p.setPen(c);
            p.setBrush(c);
            p.drawRect(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
            break;
        case VAL_CROSS:
            p.setPen(QPen(c, 1));
            p.setBrush(Qt::NoBrush);
            p.drawLine(QPointF(at.x() - r, at.y()), QPointF(at.x() + r, at.y()));
            p.drawLine(QPointF(at.x(), at.y() - r), QPointF(at.x(), at.y() + r));
            break;
        default:  // VAL_NO_POINT
            break;
    }
}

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
    pointsPerScreen_ = std::max(1, g.pointsPerScreen);
    traceNames_ = g.traceNames;
    if (strip_) {
        setNumTraces(std::max(1, g.traces));
        for (size_t i = 0; i < traces_.size() && i < g.traceColors.size(); ++i)
            traces_[i].color = g.traceColors[i];
    }
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int GraphWidget::addXY(const double* x, const double* y, int count, int plotStyle, int pointStyle,
                       int lineStyle, int color) {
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
    if (!model_.deletePlot(handle)) return false;
    updatePlot();
    return true;
}

bool GraphWidget::setAxis(int axis, int mode, double min, double max) {
    if (!model_.setAxis(axis, mode, min, max)) return false;
    if (axis == VAL_RIGHT_YAXIS) rightAxisShown_ = true;
    update();
    return true;
}

const GraphWidget::Axis& GraphWidget::axis(int axis) const { return model_.axis(axis); }

void GraphWidget::axisRange(int which, double* min, double* max) const {
    which = std::clamp(which, 0, 2);
    if (model_.frozen() && which != VAL_RIGHT_YAXIS) {
        const GraphView& v = model_.view();
        *min = which == VAL_XAXIS ? v.x0 : v.y0;
        *max = which == VAL_XAXIS ? v.x1 : v.y1;
        return;
    }
    const Axis& a = model_.axis(which);
    *min = a.min;
    *max = a.max;
    if (a.mode != VAL_AUTOSCALE) return;
    double lo = INFINITY, hi = -INFINITY;
    auto take = [&](double v) {
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    if (strip_) {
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
            if (which != VAL_XAXIS && p.yaxis != which) continue;
            if (p.rectangle) {
                take(which == VAL_XAXIS ? p.x1 : p.y1);
                take(which == VAL_XAXIS ? p.x2 : p.y2);
            } else {
                for (double v : (which == VAL_XAXIS ? p.x : p.y)) take(v);
            }
        }
    }
    if (lo > hi) return;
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
    for (size_t i = old; i < traces_.size(); ++i)
        traces_[i].color = kDefaultTraceColors[i % (sizeof kDefaultTraceColors / sizeof(int))];
    // Interleaving changes with the trace count: old points no longer line up.
    for (auto& t : traces_) t.values.clear();
    update();
}

void GraphWidget::setPointsPerScreen(int n) {
    pointsPerScreen_ = std::clamp(n, 1, 1000000);
    for (auto& t : traces_)
        while (static_cast<int>(t.values.size()) > pointsPerScreen_) t.values.pop_front();
    update();
}

void GraphWidget::appendStrip(const double* values, int count) {
    if (!values || count <= 0 || traces_.empty()) return;
    const int n = static_cast<int>(traces_.size());
    for (int i = 0; i < count; ++i) {
        auto& q = traces_[i % n].values;
        q.push_back(values[i]);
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
    traces_[index - 1].visible = visible;
    update();
    return true;
}

const GraphWidget::Trace* GraphWidget::trace(int index) const {
    if (index < 1 || index > numTraces()) return nullptr;
    return &traces_[index - 1];
}

std::vector<GraphWidget::LegendEntry> GraphWidget::legend() const {
    std::vector<LegendEntry> out;
    if (!strip_) return out;
    for (size_t i = 0; i < traces_.size() && i < traceNames_.size(); ++i) {
        if (!traces_[i].visible || traceNames_[i].empty()) continue;
        const LegendEntry e{QString::fromStdString(traceNames_[i]), traces_[i].color};
        const bool known = std::any_of(out.begin(), out.end(), [&](const LegendEntry& o) {
            return o.name == e.name && o.color == e.color;
        });
        if (!known) out.push_back(e);
    }
    return out;
}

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
    int left = widest(ly0, ly1) + 8 + (yname_.empty() ? 0 : fm.height() + 4);
    int right = rightAxisShown_ && !strip_ ? widest(ry0, ry1) + 10 : 12;
    // The axis name and the legend share a row under the numbers.
    const bool nameRow = !xname_.empty() || !legend().empty();
    int bottom = fm.height() + 6 + (nameRow ? fm.height() + 2 : 0);
    return rect().adjusted(left, top, -right, -bottom);
}

QFont GraphWidget::scaleFont() const {
    QFont small = font();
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
    if (on == model_.frozen()) return;
    drag_ = Drag::None;
    // A pinch zooms a held picture on a touch screen; a live graph leaves touches alone.
    if (on) {
        heldAt_ = shownView();
        model_.freeze(heldAt_);
        grabGesture(Qt::PinchGesture);
    } else {
        model_.thaw();
        ungrabGesture(Qt::PinchGesture);
    }
    update();
}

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
            const QPointF before = toData(mapFromGlobal(pinch->lastCenterPoint()));
            const QPointF now = toData(at);
            model_.pan(before.x() - now.x(), before.y() - now.y());
            if (pinch->scaleFactor() > 0) {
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
    if (steps == 0) return;
    const QPointF c = toData(e->position());
    // One notch (120) comes 20 % closer or goes as far back.
    model_.zoomAt(std::pow(0.8, steps / 120.0), c.x(), c.y());
    update();
    e->accept();
}

void GraphWidget::mousePressEvent(QMouseEvent* e) {
    if (!model_.frozen()) return QWidget::mousePressEvent(e);
    const bool pan = e->button() == Qt::MiddleButton ||
                     (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ShiftModifier));
    if (!pan && e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    drag_ = pan ? Drag::Pan : Drag::Box;
    dragFrom_ = dragTo_ = e->position().toPoint();
    e->accept();
}

void GraphWidget::mouseMoveEvent(QMouseEvent* e) {
    if (drag_ == Drag::None) return QWidget::mouseMoveEvent(e);
    const QPoint at = e->position().toPoint();
    if (drag_ == Drag::Pan) {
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

void GraphWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!model_.frozen()) return QWidget::mouseDoubleClickEvent(e);
    model_.thaw();
    model_.freeze(heldAt_);
    update();
}

bool GraphWidget::FrameKey::operator==(const FrameKey& o) const {
    auto tie = [](const FrameKey& k) {
        return std::tie(k.size, k.area, k.x0, k.x1, k.ly0, k.ly1, k.ry0, k.ry1, k.font, k.xname,
                        k.yname, k.title, k.window, k.text, k.xprecision, k.yprecision, k.plotBg,
                        k.grid, k.rightAxis, k.legend, k.dpr);
    };
    return tie(*this) == tie(o);
}

GraphWidget::FrameKey GraphWidget::frameKey(const QRect& area) const {
    FrameKey k{};
    k.size = size();
    k.area = area;
    k.x0 = xmin();
    k.x1 = xmax();
    axisRange(VAL_LEFT_YAXIS, &k.ly0, &k.ly1);
    axisRange(VAL_RIGHT_YAXIS, &k.ry0, &k.ry1);
    k.font = font();
    k.xname = xname_;
    k.yname = yname_;
    k.title = title_;
    k.window = palette().color(QPalette::Window).rgba();
    k.text = palette().color(QPalette::WindowText).rgba();
    k.xprecision = xprecision_;
    k.yprecision = yprecision_;
    k.plotBg = plotBg_;
    k.grid = grid_;
    k.rightAxis = rightAxisShown_ && !strip_;
    k.legend = LegendKey(legend());
    k.dpr = devicePixelRatioF();
    return k;
}

void GraphWidget::paintFrame(QPainter& p, const FrameKey& k) const {
    const QRect& area = k.area;
    p.fillRect(rect(), QColor::fromRgba(k.window));
    const bool scales = area.left() > 10;
    p.fillRect(area, rgb(k.plotBg));

    const QFont small = scaleFont();
    p.setFont(small);
    const QFontMetrics fm(small);
    if (!scales) {
        // A graph without scales (the bar graphs) keeps an even grid.
        const int xdiv = 10, ydiv = 4;
        p.setPen(QPen(rgb(k.grid), 1, Qt::DotLine));
        for (int i = 1; i < xdiv; ++i) {
            int x = area.left() + area.width() * i / xdiv;
            p.drawLine(x, area.top(), x, area.bottom());
        }
        for (int i = 1; i < ydiv; ++i) {
            int y = area.top() + area.height() * i / ydiv;
            p.drawLine(area.left(), y, area.right(), y);
        }
    } else {
        // Grid and numbers at round values, so a scale reads 50, 55, 60 and not 48.237.
        auto mapX = [&](double v) {
            return area.left() +
                   static_cast<int>(std::lround((v - k.x0) / (k.x1 - k.x0) * area.width()));
        };
        auto mapY = [&](double v, double lo, double hi) {
            return area.bottom() -
                   static_cast<int>(std::lround((v - lo) / (hi - lo) * area.height()));
        };
        const AxisTicks xt = TicksFor(k.x0, k.x1, std::min(11, area.width() / 40 + 1));
        const AxisTicks yt = TicksFor(k.ly0, k.ly1, std::min(9, area.height() / 20 + 1));
        p.setPen(QPen(rgb(k.grid), 1, Qt::DotLine));
        for (int i = 0; i < xt.count; ++i) {
            const int x = mapX(xt.at(i));
            if (x > area.left() && x < area.right()) p.drawLine(x, area.top(), x, area.bottom());
        }
        for (int i = 0; i < yt.count; ++i) {
            const int y = mapY(yt.at(i), k.ly0, k.ly1);
            if (y > area.top() && y < area.bottom()) p.drawLine(area.left(), y, area.right(), y);
        }
        p.setPen(QColor::fromRgba(k.text));
        const int xdec = std::max(k.xprecision, xt.decimals);
        for (int i = 0; i < xt.count; ++i) {
            const int x = mapX(xt.at(i));
            p.drawText(QRect(x - 40, area.bottom() + 3, 80, fm.height()), Qt::AlignHCenter,
                       QString::number(xt.at(i), 'f', xdec));
        }
        const int ydec = std::max(k.yprecision, yt.decimals);
        for (int i = 0; i < yt.count; ++i) {
            const int y = mapY(yt.at(i), k.ly0, k.ly1);
            p.drawText(QRect(0, y - fm.height() / 2, area.left() - 4, fm.height()),
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(yt.at(i), 'f', ydec));
        }
        if (k.rightAxis) {
            const AxisTicks rt = TicksFor(k.ry0, k.ry1, std::min(9, area.height() / 20 + 1));
            const int rdec = std::max(k.yprecision, rt.decimals);
            for (int i = 0; i < rt.count; ++i) {
                const int y = mapY(rt.at(i), k.ry0, k.ry1);
                p.drawText(QRect(area.right() + 4, y - fm.height() / 2, 60, fm.height()),
                           Qt::AlignLeft | Qt::AlignVCenter, QString::number(rt.at(i), 'f', rdec));
            }
        }
        if (!k.xname.empty())
            p.drawText(QRect(area.left(), height() - fm.height() - 2, area.width(), fm.height()),
                       Qt::AlignLeft, QString::fromStdString(k.xname));
        if (!k.yname.empty()) {
            // The whole height of the margin, not only the plot's: a short plot keeps
            // its axis name whole.
            p.save();
            p.translate(2, height() / 2);
            p.rotate(-90);
            p.drawText(QRect(-height() / 2, 0, height(), fm.height()), Qt::AlignHCenter,
                       QString::fromStdString(k.yname));
            p.restore();
        }
    }
    // The legend closes the axis name's row, at the plot's right end.
    const std::vector<LegendEntry> entries = legend();
    if (!entries.empty()) {
        const int y = height() - fm.height() - 2;
        int x = area.right();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            const int w = fm.horizontalAdvance(it->name);
            x -= w;
            p.setPen(QColor::fromRgba(k.text));
            p.drawText(QRect(x, y, w, fm.height()), Qt::AlignLeft, it->name);
            x -= 16;
            p.fillRect(QRect(x, y + fm.height() / 2, 12, 2), rgb(it->color));
            x -= 10;
        }
    }
    if (!k.title.isEmpty()) {
        QFont tf = font();
        tf.setBold(true);
        p.setFont(tf);
        p.setPen(QColor::fromRgba(k.text));
        p.drawText(QRect(area.left(), 0, area.width(), area.top()),
                   Qt::AlignLeft | Qt::AlignVCenter, k.title);
    }
}

void GraphWidget::paintEvent(QPaintEvent*) {
    const QRect area = plotArea();
    const FrameKey key = frameKey(area);
    if (frame_.isNull() || !(key == frameKey_)) {
        frame_ = QPixmap(size() * key.dpr);
        frame_.setDevicePixelRatio(key.dpr);
        QPainter fp(&frame_);
        fp.setRenderHint(QPainter::Antialiasing, false);
        paintFrame(fp, key);
        frameKey_ = key;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawPixmap(0, 0, frame_);

    const double x0 = key.x0, x1 = key.x1;
    const double ly0 = key.ly0, ly1 = key.ly1, ry0 = key.ry0, ry1 = key.ry1;
    auto mapX = [&](double x) {
        return area.left() + (x - x0) / (x1 - x0 == 0 ? 1 : x1 - x0) * area.width();
    };
    auto mapY = [&](double y, int axis) {
        double lo = axis == VAL_RIGHT_YAXIS ? ry0 : ly0;
        double hi = axis == VAL_RIGHT_YAXIS ? ry1 : ly1;
        return area.bottom() - (y - lo) / (hi - lo == 0 ? 1 : hi - lo) * area.height();
    };

    p.setClipRect(area.adjusted(0, 0, 1, 1));
    if (strip_) {
        for (const auto& t : traces_) {
            if (!t.visible || t.values.empty()) continue;
            QPolygonF line;
            line.reserve(static_cast<int>(t.values.size()));
            int i = 0;
            for (double v : t.values) line << QPointF(mapX(i++), mapY(v, VAL_LEFT_YAXIS));
            p.setPen(QPen(rgb(t.color), 1));
            p.drawPolyline(line);
        }
    } else {
        for (const auto& pl : model_.plots()) {
            if (pl.rectangle) {
                QRectF r(QPointF(mapX(pl.x1), mapY(pl.y1, pl.yaxis)),
                         QPointF(mapX(pl.x2), mapY(pl.y2, pl.yaxis)));
                r = r.normalized();
                if (!transparent(pl.fillColor)) p.fillRect(r, rgb(pl.fillColor));
                if (!transparent(pl.color)) {
                    p.setPen(QPen(rgb(pl.color), 1));
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(r);
                }
                continue;
            }
            const size_t n = pl.x.size();
            if (n == 0) continue;
            const QColor c = rgb(pl.color);
            QPolygonF line;
            if (pl.plotStyle == VAL_THIN_STEP) {
                line.reserve(static_cast<int>(2 * n));
                for (size_t i = 0; i < n; ++i) {
                    double y = mapY(pl.y[i], pl.yaxis);
                    if (i > 0) line << QPointF(mapX(pl.x[i]), mapY(pl.y[i - 1], pl.yaxis));
                    line << QPointF(mapX(pl.x[i]), y);
                }
            } else {
                line.reserve(static_cast<int>(n));
                for (size_t i = 0; i < n; ++i)
                    line << QPointF(mapX(pl.x[i]), mapY(pl.y[i], pl.yaxis));
            }
            if (pl.plotStyle != VAL_SCATTER) {
                p.setPen(QPen(c, pl.plotStyle == VAL_FAT_LINE ? 2 : 1, penStyle(pl.lineStyle)));
                p.setBrush(Qt::NoBrush);
                p.drawPolyline(line);
            }
            int point = pl.pointStyle;
            if (pl.plotStyle == VAL_SCATTER && point == VAL_NO_POINT) point = VAL_SOLID_SQUARE;
            if (point != VAL_NO_POINT)
                for (size_t i = 0; i < n; ++i)
                    drawPoint(p, QPointF(mapX(pl.x[i]), mapY(pl.y[i], pl.yaxis)), point, c);
        }
        for (const auto& cur : model_.cursors())
            drawPoint(p, QPointF(mapX(cur.x), mapY(cur.y, VAL_LEFT_YAXIS)), cur.pointStyle,
                      rgb(cur.color));
    }
    // The plot's outline, as a 1-pixel pen would draw it around `area`, in four fills:
    // stroking it costs more than the rest of a bar graph's repaint.
    p.setClipping(false);
    const QColor outline(0x60, 0x60, 0x60);
    const int l = area.left(), t = area.top(), w = area.width(), h = area.height();
    p.fillRect(QRect(l, t, w + 1, 1), outline);
    p.fillRect(QRect(l, t + h, w + 1, 1), outline);
    p.fillRect(QRect(l, t, 1, h + 1), outline);
    p.fillRect(QRect(l + w, t, 1, h + 1), outline);
    if (drag_ == Drag::Box) {
        p.setPen(QPen(QColor(0x00, 0x60, 0xC0), 1, Qt::DashLine));
        p.setBrush(QColor(0x00, 0x60, 0xC0, 0x30));
        p.drawRect(QRect(dragFrom_, dragTo_).normalized());
    }
}

void GraphWidget::updatePlot() {
    // New data repaints only the plot and its outline, unless the scales follow it. The
    // plot area follows from what the key holds, so the last one stands while the rest
    // of the key is unchanged (measuring the scale numbers again would cost more).
    const QRect area = frameKey_.area;
    if (!frame_.isNull() && frameKey(area) == frameKey_)
        update(area.adjusted(0, 0, 1, 1));
    else
        update();
}

}  // namespace kvex
