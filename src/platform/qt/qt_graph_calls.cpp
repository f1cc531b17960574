// Graph calls of the Qt provider: plots, axes, cursors, traces.
#include "platform/qt/graph_widget.h"
#include "platform/qt/qt_impl.h"
#include "platform/qt/qt_provider.h"

namespace kvex {

// ---- graphs -------------------------------------------------------------------------------------

int QtProvider::PlotXY(int panel, int control, const double* x, const double* y, int count,
                       int plotStyle, int pointStyle, int lineStyle, int color) {
    GraphWidget* g = graphWidget(panel, control);
    // XY plots and strip charts don't mix: a strip chart is refused here just as a missing graph
    // is. On success the result is what addXY returns, not the plain 0 of most calls below.
    if (!g || g->isStripChart()) return -1;
    return g->addXY(x, y, count, plotStyle, pointStyle, lineStyle, color);
}

int QtProvider::PlotRectangle(int panel, int control, double x1, double y1, double x2, double y2,
                              int color, int fillColor) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g || g->isStripChart()) return -1;
    return g->addRectangle(x1, y1, x2, y2, color, fillColor);
}

int QtProvider::PlotStripChart(int panel, int control, const double* values, int count) {
    GraphWidget* g = graphWidget(panel, control);
    // An empty batch is accepted even with null values, as count 0 reads nothing. A negative
    // count, or a null pointer with a positive count, is refused before the chart is touched.
    if (!g || !g->isStripChart() || count < 0 || (count > 0 && !values)) return -1;
    g->appendStrip(values, count);
    return 0;
}

int QtProvider::ClearStripChart(int panel, int control) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g || !g->isStripChart()) return -1;
    g->clearStrip();
    return 0;
}

int QtProvider::DeleteGraphPlot(int panel, int control, int plot) {
    GraphWidget* g = graphWidget(panel, control);
    // Unlike the plotting calls, this one doesn't check the kind of graph; deletePlot alone
    // decides whether the number is valid.
    if (!g) return -1;
    return g->deletePlot(plot) ? 0 : -1;
}

int QtProvider::SetAxisScalingMode(int panel, int control, int axis, int mode, double min,
                                   double max) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g) return -1;
    return g->setAxis(axis, mode, min, max) ? 0 : -1;
}

int QtProvider::SetGraphCursor(int panel, int control, int cursor, double x, double y) {
    GraphWidget* g = graphWidget(panel, control);
    // The && stops at a null graph, so a missing graph and a cursor the widget refuses both end in
    // -1.
    return g && g->setCursor(cursor, x, y) ? 0 : -1;
}

int QtProvider::GetGraphCursor(int panel, int control, int cursor, double* x, double* y) {
    GraphWidget* g = graphWidget(panel, control);
    return g && g->cursorAt(cursor, x, y) ? 0 : -1;
}

int QtProvider::SetCursorAttribute(int panel, int control, int cursor, int attr, double value) {
    GraphWidget* g = graphWidget(panel, control);
    if (!g) return -1;
    // Values arrive as double and are rounded, not cut off: 2.6 gives 3, and 2.5 also gives 3,
    // since lround takes halves away from zero.
    const int v = static_cast<int>(std::lround(value));
    switch (attr) {
        case ATTR_CURSOR_POINT_STYLE:
            return g->setCursorPointStyle(cursor, v) ? 0 : -1;
        case ATTR_CURSOR_COLOR:
            return g->setCursorColor(cursor, v) ? 0 : -1;
        default:
            return -1;
    }
}

int QtProvider::SetTraceAttribute(int panel, int control, int trace, int attr, double value) {
    GraphWidget* g = graphWidget(panel, control);
    // Trace attributes exist for strip charts only, the reverse of the check in PlotXY.
    if (!g || !g->isStripChart()) return -1;
    const int v = static_cast<int>(std::lround(value));
    switch (attr) {
        case ATTR_TRACE_COLOR:
            return g->setTraceColor(trace, v) ? 0 : -1;
        case ATTR_TRACE_VISIBLE:
            // Visibility tests the rounded number, so 0.4 hides the trace while 0.5 shows it.
            return g->setTraceVisible(trace, v != 0) ? 0 : -1;
        default:
            return -1;
    }
}

}  // namespace kvex
