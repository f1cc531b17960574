// Graph and strip-chart control: a small painter widget that keeps the plot
// semantics the station relies on (plots persist until deleted, rectangles,
// step lines, two cursors, left and right y axes, strip charts with N traces).
#pragma once

#include <QFont>
#include <QPixmap>
#include <QWidget>
#include <deque>
#include <string>
#include <vector>

#include "platform/graph_model.h"
#include "platform/layout.h"

namespace kvex {

class GraphWidget : public QWidget {
public:
    using Plot = GraphPlot;
    using Cursor = GraphCursor;
    using Axis = GraphAxis;
    struct Trace {
        std::deque<double> values;
        int color = 0;
        bool visible = true;
    };

    GraphWidget(const ControlDef& def, bool stripChart, QWidget* parent);

    bool isStripChart() const { return strip_; }

    // graphs
    int addXY(const double* x, const double* y, int count, int plotStyle, int pointStyle,
              int lineStyle, int color);
    int addRectangle(double x1, double y1, double x2, double y2, int color, int fillColor);
    bool deletePlot(int handle);  // -1: every plot
    const std::vector<Plot>& plots() const { return model_.plots(); }

    bool setAxis(int axis, int mode, double min, double max);
    // The range drawn: the manual limits, or the data's extent when autoscaled.
    void axisRange(int axis, double* min, double* max) const;
    const Axis& axis(int axis) const;
    void setActiveYAxis(int axis) { activeYAxis_ = axis; }
    int activeYAxis() const { return activeYAxis_; }

    bool setCursor(int index, double x, double y);  // 1-based
    bool cursorAt(int index, double* x, double* y) const;
    bool setCursorPointStyle(int index, int style);
    bool setCursorColor(int index, int color);
    const std::vector<Cursor>& cursors() const { return model_.cursors(); }

    void setXName(const std::string& s);
    void setYName(const std::string& s);
    const std::string& xName() const { return xname_; }
    const std::string& yName() const { return yname_; }
    void setXPrecision(int p);
    void setYPrecision(int p);
    int xPrecision() const { return xprecision_; }
    int yPrecision() const { return yprecision_; }
    void setTitle(const QString& t);
    QString title() const { return title_; }

    // strip charts
    void setNumTraces(int n);
    int numTraces() const { return static_cast<int>(traces_.size()); }
    void setPointsPerScreen(int n);
    int pointsPerScreen() const { return pointsPerScreen_; }
    // Values are interleaved by trace: v0 of trace 1, v0 of trace 2, ... v1 of trace 1, ...
    void appendStrip(const double* values, int count);
    void clearStrip();
    bool setTraceColor(int trace, int color);  // 1-based
    bool setTraceVisible(int trace, bool visible);
    const Trace* trace(int index) const;  // 1-based
    // The legend as it is drawn now: one entry per name and colour of the shown, named
    // traces, in trace order.
    struct LegendEntry {
        QString name;
        int color;
    };
    std::vector<LegendEntry> legend() const;
    // The marks of a scale as they are drawn (strip charts and graphs with scales).
    AxisTicks xTicks() const;
    AxisTicks yTicks() const;

    // A held picture: the wheel and a pinch zoom it about the pointer, a dragged box
    // zooms to the box, a drag with Shift or the middle button pans it, a double click
    // returns to the picture as it was held.
    void setFrozen(bool on);
    bool frozen() const { return model_.frozen(); }
    const GraphView& view() const { return model_.view(); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    // What the background, grid, scales and names are drawn from; data is not in it.
    struct FrameKey {
        QSize size;
        QRect area;
        double x0, x1, ly0, ly1, ry0, ry1;
        QFont font;
        std::string xname, yname;
        QString title;
        QRgb window, text;
        int xprecision, yprecision, plotBg, grid;
        bool rightAxis;
        QString legend;  // the entries as drawn: names and colours
        qreal dpr;
        bool operator==(const FrameKey& o) const;
    };
    FrameKey frameKey(const QRect& area) const;
    void updatePlot();  // after a change of the plotted data only
    void paintFrame(QPainter& p, const FrameKey& k) const;

    QRect plotArea() const;
    bool legendShown() const;  // a legend entry would be drawn
    // What the plot area is measured from.
    struct AreaKey {
        QSize size;
        QFont font;
        double ly0, ly1, ry0, ry1;
        int yprecision;
        bool title, yname, nameRow, rightAxis;
        bool operator==(const AreaKey& o) const;
    };
    static AxisTicks TicksFor(double lo, double hi, int room);
    static QString LegendKey(const std::vector<LegendEntry>& entries);
    // Where a widget point lies in the held view's units.
    QPointF toData(QPointF at) const;
    GraphView shownView() const;
    QFont scaleFont() const;  // numbers and axis names
    double xmin() const;
    double xmax() const;

    bool strip_;
    GraphModel model_;
    int activeYAxis_ = 1;
    bool rightAxisShown_ = false;
    std::string xname_, yname_;
    int xprecision_ = 0, yprecision_ = 1;
    QString title_;
    std::vector<Trace> traces_;
    std::vector<std::string> traceNames_;
    int pointsPerScreen_ = 100;
    int plotBg_ = 0xFFFFFF, grid_ = 0xD0D0D0;
    // The frame changes seldom and its text is the costly part of a repaint.
    QPixmap frame_;
    FrameKey frameKey_{};
    mutable AreaKey areaKey_{};
    mutable QRect area_;
    mutable bool areaKnown_ = false;
    // A zoom box or a pan under way, in widget coordinates.
    enum class Drag { None, Box, Pan } drag_ = Drag::None;
    QPoint dragFrom_, dragTo_;
    GraphView heldAt_;  // the view as the picture was held, for the double click
};

}  // namespace kvex
