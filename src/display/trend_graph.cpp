/*
 * Draws the main panel's trend from the shared history and handles the graph-type ring and the
 * zoom toggle for both faces, with tsd_flag choosing the panel. PlotRAWGraph recomputes the
 * thresholds, appends a sample, picks the axis and redraws the chart. The ring callback changes
 * traces and labels at once, while the zoom callback only stores and mirrors the state, which
 * takes effect on the main panel's chart with the next sample.
 */
#include "display/trend_graph.h"

#include "core/records.h"
#include "core/uir.h"
#include "display/thresholds.h"
#include "display/trend_history.h"
#include "platform/platform.h"

namespace {
const char* const kPixelAxis = "Meas.-Value / [pixel]";
const char* const kMmAxis = "Meas.-Value / [mm]";
constexpr int kBlue = 0x0000FF;
}  // namespace

void SetTrendTraceColours(int panel, int chart) {
    // Trace numbers start at 1, so entry 0 colours trace 1. The array is sized by kTrendTraces:
    // raising that count without adding colours leaves the new traces at 0, and lowering it stops
    // the build.
    static const int colours[kTrendTraces] = {VAL_BLACK,    VAL_RED,      VAL_RED, VAL_DK_GREEN,
                                              VAL_DK_GREEN, VAL_DK_GREEN, kBlue};
    for (int i = 0; i < kTrendTraces; ++i)
        SetTraceAttribute(panel, chart, i + 1, ATTR_TRACE_COLOR, colours[i]);
}

void PlotRAWGraph() {
    const ParaGeneral& g = parameter.PARA0;
    // Has to come first: the sample and the axis below both use the thresholds and axis limits
    // this call refreshes.
    CalcUMThresholds(g.EvalMode);

    // In the RUN loop this happens before PlotVIDEOBarGraph, which overwrites umValue with the
    // displayed value.
    const int32_t extreme = ChosenExtreme(g.AnalogOutMode, umValue, umMax, umMin);
    AppendTrendSample(arrayNORM,
                      MakeTrendSample(umTeach, umValue, extreme, umupTHD, umloTHD, Aval, Bval));

    int gtype = 1, zoom = 0;
    GetCtrlVal(pPA, PA_RINGGTYPE, &gtype);
    GetCtrlVal(pPA, PA_TOGGBTNZOOM, &zoom);
    const TrendAxis axis = TrendYAxis(gtype, zoom != 0, ccdvirtpixel, YAXISMIN, YAXISMAX, umTeach,
                                      umupTHD, umloTHD, umValue);
    // Only the pixel view sets its label and precision here; those of the mm view come from
    // CC_RINGgtype when the ring is turned back.
    if (axis.pixelView) {
        SetCtrlAttribute(pPA, PA_STRIPCHART, ATTR_YPRECISION, 0);
        SetCtrlAttribute(pPA, PA_STRIPCHART, ATTR_YNAME, kPixelAxis);
    }
    SetAxisScalingMode(pPA, PA_STRIPCHART, VAL_LEFT_YAXIS, VAL_MANUAL, axis.min, axis.max);

    SetCtrlAttribute(pPA, PA_STRIPCHART, ATTR_NUM_TRACES, kTrendTraces);
    SetCtrlAttribute(pPA, PA_STRIPCHART, ATTR_POINTS_PER_SCREEN, kTrendSamples + 1);
    // Redraw the whole history so the chart shows exactly the last 100 samples.
    ClearStripChart(pPA, PA_STRIPCHART);
    PlotStripChart(pPA, PA_STRIPCHART, arrayNORM, kTrendValues);
}

int CC_RINGgtype(int, int, int event, void*, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    const int panel = tsd_flag ? pTGraph : pPA;
    const int ring = tsd_flag ? TGRAPH_RINGGTYPE : PA_RINGGTYPE;
    const int chart = tsd_flag ? TGRAPH_STRIPCHART : PA_STRIPCHART;
    const int toggle = tsd_flag ? TGRAPH_TOGGBTNZOOM : PA_TOGGBTNZOOM;

    int gtype = 1;
    GetCtrlVal(panel, ring, &gtype);
    const bool pixel = gtype == 0;
    if (pixel) SetCtrlVal(panel, toggle, 0);  // zoom_flag keeps its state
    for (int trace = 1; trace <= kTrendTraces; ++trace) {
        // Traces 1 to 5 belong to the mm view, the others to the pixel view. Trace 6 gives false
        // here, so it is visible when pixel is true and hidden when it is false.
        const bool mmTrace = trace <= 5;
        SetTraceAttribute(panel, chart, trace, ATTR_TRACE_VISIBLE, mmTrace != pixel ? 1 : 0);
    }
    if (pixel) {
        SetCtrlAttribute(panel, chart, ATTR_YPRECISION, 0);
        SetCtrlAttribute(panel, chart, ATTR_YNAME, kPixelAxis);
        SetAxisScalingMode(panel, chart, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, ccdvirtpixel);
    } else {
        // The range follows with the next sample.
        SetCtrlAttribute(panel, chart, ATTR_YPRECISION, static_cast<int>(YPRECISION));
        SetCtrlAttribute(panel, chart, ATTR_YNAME, kMmAxis);
    }
    return 0;
}

int CC_TOGGBTNZoom(int, int, int event, void*, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    int on = 0;
    if (tsd_flag)
        GetCtrlVal(pTGraph, TGRAPH_TOGGBTNZOOM, &on);
    else
        GetCtrlVal(pPA, PA_TOGGBTNZOOM, &on);
    zoom_flag = on ? 1 : 0;
    // Both toggles are written, including the one just read, so the two faces agree whichever was
    // pressed.
    SetCtrlVal(pPA, PA_TOGGBTNZOOM, zoom_flag);
    SetCtrlVal(pTGraph, TGRAPH_TOGGBTNZOOM, zoom_flag);
    return 0;
}
