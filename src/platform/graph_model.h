// What a graph control holds, apart from how it is drawn: plots that stay until they
// are deleted (each with its handle), numbered cursors and the three axes. Both
// providers keep their graph controls in one of these.
#pragma once

#include <vector>

#include "platform/layout.h"
#include "platform/platform.h"

namespace kvex {

struct GraphPlot {
    int handle = 0;
    bool rectangle = false;
    std::vector<double> x, y;               // PlotXY data
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // rectangles
    int plotStyle = 0, pointStyle = 0, lineStyle = 0;
    int color = 0, fillColor = 0;
    int yaxis = VAL_LEFT_YAXIS;
};

struct GraphCursor {
    double x = 0, y = 0;
    int pointStyle = VAL_NO_POINT;
    int color = 0;
};

struct GraphAxis {
    int mode = VAL_AUTOSCALE;
    double min = 0, max = 0;
};

// The x and left y range a held graph shows instead of its axes' own.
struct GraphView {
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
};

// Scale marks at round values (1, 2 or 5 times a power of ten) from lo to hi, at most
// `maxTicks` of them: `count` marks from `first`, `step` apart, labelled with `decimals`
// places. An empty or broken range has none.
struct AxisTicks {
    double first = 0;
    double step = 0;
    int count = 0;
    int decimals = 0;
    double at(int i) const { return first + step * i; }
};
AxisTicks NiceTicks(double lo, double hi, int maxTicks);

class GraphModel {
public:
    GraphModel() = default;
    // The layout's axis ranges (manual) and cursors, each cursor drawn with
    // `cursorStyle` until told otherwise.
    explicit GraphModel(const GraphDef& def, int cursorStyle = VAL_NO_POINT);

    // New plots go on the y axis `yaxis`. Both return the plot's handle, -1 on bad data.
    int addXY(const double* x, const double* y, int count, int plotStyle, int pointStyle,
              int lineStyle, int color, int yaxis);
    int addRectangle(double x1, double y1, double x2, double y2, int color, int fillColor,
                     int yaxis);
    bool deletePlot(int handle);  // -1: every plot
    const std::vector<GraphPlot>& plots() const { return plots_; }

    // VAL_XAXIS, VAL_LEFT_YAXIS or VAL_RIGHT_YAXIS; a manual range needs min < max.
    bool setAxis(int axis, int mode, double min, double max);
    // Numbers out of range give the nearest axis.
    const GraphAxis& axis(int axis) const;

    // Cursors are numbered from 1.
    bool setCursor(int index, double x, double y);
    bool cursorAt(int index, double* x, double* y) const;
    bool setCursorPointStyle(int index, int style);
    bool setCursorColor(int index, int color);
    const std::vector<GraphCursor>& cursors() const { return cursors_; }

    // A held picture for a closer look: freezing starts at the ranges drawn now (a
    // second freeze keeps the view), thawing returns to the axes. Zoom and pan act only
    // while frozen and refuse a view that is not a finite, non-empty box.
    void freeze(const GraphView& shown);
    void thaw() { frozen_ = false; }
    bool frozen() const { return frozen_; }
    const GraphView& view() const { return view_; }
    // factor < 1 comes closer; the point (x, y) stays where it is on screen.
    bool zoomAt(double factor, double x, double y);
    // Shows the box with the corners (xa, ya) and (xb, yb), in either order.
    bool zoomTo(double xa, double ya, double xb, double yb);
    bool pan(double dx, double dy);

private:
    bool setView(const GraphView& v);

    GraphCursor* cursor(int index);

    std::vector<GraphPlot> plots_;
    int nextHandle_ = 1;
    GraphAxis axes_[3];
    std::vector<GraphCursor> cursors_;
    bool frozen_ = false;
    GraphView view_;
};

}  // namespace kvex
