// Painting of the graph widget: the cached frame, plots, cursors and the legend.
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
#include "platform/qt/graph_widget.h"

namespace kvex {

namespace {

// Colours arrive as 0xRRGGBB integers: 0xC00000 gives red 192, green 0, blue 0. The masks drop any
// bits above the low 24.
QColor rgb(int c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
// A negative colour counts as transparent too, so a rectangle can leave out its fill or its
// outline by either value.
bool transparent(int c) { return c < 0 || c >= VAL_TRANSPARENT; }

// A line style that is not listed falls back to a solid line.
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

// Draws one mark 7 pixels across, centred on the point. The shapes set both pen and brush
// themselves, because the painter still holds those of the curve drawn before. An unknown style
// draws nothing.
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

// Decides whether the cached frame may be used again. A value that paintFrame draws from must be
// compared here, or a change to it would leave the old picture on screen.
bool GraphWidget::FrameKey::operator==(const FrameKey& o) const {
    // The parameter is a reference because std::tie keeps references to the fields; with a copy
    // they would dangle once the lambda returned.
    auto tie = [](const FrameKey& k) {
        return std::tie(k.size, k.area, k.x0, k.x1, k.ly0, k.ly1, k.ry0, k.ry1, k.font, k.xname,
                        k.yname, k.title, k.window, k.text, k.xprecision, k.yprecision, k.plotBg,
                        k.grid, k.rightAxis, k.legend, k.dpr);
    };
    return tie(*this) == tie(o);
}

// Collects what the frame depends on. The area is passed in, not measured, so that updatePlot can
// test the rest of the key against the area of the last paint.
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
    // The same condition widens the right margin in plotArea. The two must agree, or the
    // right-hand numbers would be drawn without room for them.
    k.rightAxis = rightAxisShown_ && !strip_;
    k.legend = LegendKey(legend());
    // Part of the key so that a move to a screen with another pixel ratio rebuilds the pixmap at
    // that resolution.
    k.dpr = devicePixelRatioF();
    return k;
}

void GraphWidget::paintFrame(QPainter& p, const FrameKey& k) const {
    const QRect& area = k.area;
    // The whole widget is filled, margins included, because the constructor tells Qt not to clear
    // the background.
    p.fillRect(rect(), QColor::fromRgba(k.window));
    // plotArea starts a small graph at x = 1, and a graph with scales at its number width plus at
    // least 8, so the left edge tells the two apart.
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
            // Multiplying before dividing keeps the rounding error from adding up: in an area 97
            // wide from x = 1, the lines start at 1 + 97 / 10 = 10 and 1 + 194 / 10 = 20.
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
            // With the area from x = 50, 200 wide, and a range of 0 to 10, the value 5 lands at
            // 150 and the value 10 at 250, one pixel past area.right().
            return area.left() +
                   static_cast<int>(std::lround((v - k.x0) / (k.x1 - k.x0) * area.width()));
        };
        auto mapY = [&](double v, double lo, double hi) {
            // Pixel rows count downwards, so the height is taken off the bottom edge.
            return area.bottom() -
                   static_cast<int>(std::lround((v - lo) / (hi - lo) * area.height()));
        };
        // A plot 200 pixels wide asks for 200 / 40 + 1 = 6 marks, and from 400 pixels on the limit
        // of 11 holds. xTicks and yTicks repeat these sums and must change with them.
        const AxisTicks xt = TicksFor(k.x0, k.x1, std::min(11, area.width() / 40 + 1));
        const AxisTicks yt = TicksFor(k.ly0, k.ly1, std::min(9, area.height() / 20 + 1));
        p.setPen(QPen(rgb(k.grid), 1, Qt::DotLine));
        for (int i = 0; i < xt.count; ++i) {
            const int x = mapX(xt.at(i));
            // Marks on the edge get no grid line, since the outline is drawn there. Their numbers
            // are still written below.
            if (x > area.left() && x < area.right()) p.drawLine(x, area.top(), x, area.bottom());
        }
        for (int i = 0; i < yt.count; ++i) {
            const int y = mapY(yt.at(i), k.ly0, k.ly1);
            if (y > area.top() && y < area.bottom()) p.drawLine(area.left(), y, area.right(), y);
        }
        p.setPen(QColor::fromRgba(k.text));
        // The marks may need more decimals than the precision set: with precision 0 and marks that
        // need one decimal, one is shown, so that neighbours do not round to the same number.
        const int xdec = std::max(k.xprecision, xt.decimals);
        for (int i = 0; i < xt.count; ++i) {
            const int x = mapX(xt.at(i));
            // A box 80 pixels wide around the mark centres the number under its grid line.
            p.drawText(QRect(x - 40, area.bottom() + 3, 80, fm.height()), Qt::AlignHCenter,
                       QString::number(xt.at(i), 'f', xdec));
        }
        const int ydec = std::max(k.yprecision, yt.decimals);
        for (int i = 0; i < yt.count; ++i) {
            const int y = mapY(yt.at(i), k.ly0, k.ly1);
            // The box ends 4 pixels before the plot, and right alignment lines the numbers up
            // along it.
            p.drawText(QRect(0, y - fm.height() / 2, area.left() - 4, fm.height()),
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(yt.at(i), 'f', ydec));
        }
        // The right axis gets numbers but no grid lines of its own; the grid follows the left
        // axis. It shares the y precision.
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
            // After the quarter turn the text runs upwards and the local x axis follows the
            // widget's height. The box reaches half the height to either side of the origin, which
            // centres the name.
            p.translate(2, height() / 2);
            p.rotate(-90);
            p.drawText(QRect(-height() / 2, 0, height(), fm.height()), Qt::AlignHCenter,
                       QString::fromStdString(k.yname));
            p.restore();
        }
    }
    // The legend closes the axis name's row, at the plot's right end.
    const std::vector<LegendEntry> entries = legend();
    // Entries are placed from the right edge leftwards, last one first, so that they read in trace
    // order.
    if (!entries.empty()) {
        const int y = height() - fm.height() - 2;
        int x = area.right();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            const int w = fm.horizontalAdvance(it->name);
            // With area.right() at 300 and a name 30 wide, the text starts at 270, its colour bar
            // at 254, and the next entry ends at 244.
            x -= w;
            p.setPen(QColor::fromRgba(k.text));
            p.drawText(QRect(x, y, w, fm.height()), Qt::AlignLeft, it->name);
            x -= 16;
            p.fillRect(QRect(x, y + fm.height() / 2, 12, 2), rgb(it->color));
            x -= 10;
        }
    }
    if (!k.title.isEmpty()) {
        // The title takes the widget's own font in bold, not the smaller one of the scales, and is
        // centred in the strip above the plot.
        QFont tf = font();
        tf.setBold(true);
        p.setFont(tf);
        p.setPen(QColor::fromRgba(k.text));
        p.drawText(QRect(area.left(), 0, area.width(), area.top()),
                   Qt::AlignLeft | Qt::AlignVCenter, k.title);
    }
}

// Redraws in two layers: the cached frame, rebuilt when its key has changed, then the data,
// cursors, outline and zoom box on top.
void GraphWidget::paintEvent(QPaintEvent*) {
    const QRect area = plotArea();
    const FrameKey key = frameKey(area);
    if (frame_.isNull() || !(key == frameKey_)) {
        // The pixmap is sized in device pixels and told its ratio, so paintFrame can go on using
        // widget coordinates: a 300 by 200 widget at ratio 2 gets 600 by 400 pixels.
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

    // The ranges come from the key and are not asked for again, so the curves fit the numbers in
    // the frame.
    const double x0 = key.x0, x1 = key.x1;
    const double ly0 = key.ly0, ly1 = key.ly1, ry0 = key.ry0, ry1 = key.ry1;
    auto mapX = [&](double x) {
        // A range without width is divided by 1 instead of 0. Positions stay fractional here,
        // unlike those of the grid.
        return area.left() + (x - x0) / (x1 - x0 == 0 ? 1 : x1 - x0) * area.width();
    };
    auto mapY = [&](double y, int axis) {
        double lo = axis == VAL_RIGHT_YAXIS ? ry0 : ly0;
        double hi = axis == VAL_RIGHT_YAXIS ? ry1 : ly1;
        return area.bottom() - (y - lo) / (hi - lo == 0 ? 1 : hi - lo) * area.height();
    };

    // One pixel more to the right and below, because the upper x limit maps to left + width and
    // the lower y limit must not lose half its line.
    p.setClipRect(area.adjusted(0, 0, 1, 1));
    if (strip_) {
        for (const auto& t : traces_) {
            if (!t.visible || t.values.empty()) continue;
            QPolygonF line;
            line.reserve(static_cast<int>(t.values.size()));
            int i = 0;
            // The x value is the position in the queue, oldest first. The line grows from the left
            // until the queue is full, then moves left as old values drop out.
            for (double v : t.values) line << QPointF(mapX(i++), mapY(v, VAL_LEFT_YAXIS));
            p.setPen(QPen(rgb(t.color), 1));
            p.drawPolyline(line);
        }
    } else {
        for (const auto& pl : model_.plots()) {
            if (pl.rectangle) {
                QRectF r(QPointF(mapX(pl.x1), mapY(pl.y1, pl.yaxis)),
                         QPointF(mapX(pl.x2), mapY(pl.y2, pl.yaxis)));
                // y grows upwards in the data and downwards on screen, so a rectangle given from
                // low to high has a negative height until it is normalized.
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
                    // A step holds the old y up to the new x and then jumps: the points (0,1) and
                    // (1,3) become (0,1), (1,1), (1,3).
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
            // A scatter plot has no line, so without a point style it would be invisible; it gets
            // squares instead.
            if (pl.plotStyle == VAL_SCATTER && point == VAL_NO_POINT) point = VAL_SOLID_SQUARE;
            if (point != VAL_NO_POINT)
                for (size_t i = 0; i < n; ++i)
                    drawPoint(p, QPointF(mapX(pl.x[i]), mapY(pl.y[i], pl.yaxis)), point, c);
        }
        // Cursors are drawn after the plots, so they lie on top, and their y is read on the left
        // axis.
        for (const auto& cur : model_.cursors())
            drawPoint(p, QPointF(mapX(cur.x), mapY(cur.y, VAL_LEFT_YAXIS)), cur.pointStyle,
                      rgb(cur.color));
    }
    // The plot's outline, as a 1-pixel pen would draw it around `area`, in four fills:
    // stroking it costs more than the rest of a bar graph's repaint.
    p.setClipping(false);
    const QColor outline(0x60, 0x60, 0x60);
    const int l = area.left(), t = area.top(), w = area.width(), h = area.height();
    // The right and lower edges lie at l + w and t + h, one pixel beyond the area: from l = 1 with
    // w = 97 the right edge is at x = 98.
    p.fillRect(QRect(l, t, w + 1, 1), outline);
    p.fillRect(QRect(l, t + h, w + 1, 1), outline);
    p.fillRect(QRect(l, t, 1, h + 1), outline);
    p.fillRect(QRect(l + w, t, 1, h + 1), outline);
    // The fill is mostly see-through, so the curves under the box stay visible. The corners are
    // put in order because the box can be dragged in any direction.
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
    // A new value that widens an autoscaled range changes the key, and then the numbers must be
    // redrawn as well. Before the first paint there is no frame to compare with.
    if (!frame_.isNull() && frameKey(area) == frameKey_)
        update(area.adjusted(0, 0, 1, 1));
    else
        update();
}

}  // namespace kvex
