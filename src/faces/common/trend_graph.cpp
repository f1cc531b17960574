#include "faces/common/trend_graph.h"

#include <algorithm>
#include <map>
#include <utility>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/evaluation.h"
#include "faces/common/statistics_strip.h"
#include "faces/common/twins.h"
#include "faces/common/ui_helpers.h"
#include "measure/thresholds.h"
#include "platform/platform_loop.h"
#include "platform/platform_panels.h"

namespace kvex {

double arrayNORM[kTrendValues] = {};

void ClearTrendHistory() { std::fill(arrayNORM, arrayNORM + kTrendValues, 0.0); }

const char* const kTrendPixelAxis = "Meas.-Value / [pixel]";
const char* const kTrendMmAxis = "Meas.-Value / [mm]";

namespace {
constexpr int kBlue = 0x0000FF;

TrendRecords liveRecords(kTrendSamples);
std::map<std::pair<int, int>, TrendAxisUnit> axisUnits;

void NoteAxisUnit(int panel, int chart, bool pixel) {
    axisUnits[{panel, chart}] = pixel ? TrendAxisUnit::Pixel : TrendAxisUnit::Mm;
}
bool frozen = false;
std::vector<TrendRecord> heldRecords;

// The chart as the face's selector and zoom toggle want it, from the history as it is.
// `value` is the latest measured value (the zoomed axis follows it).
void DrawTrend(int panel, int ring, int zoomToggle, int chart, int32_t value) {
    const int gtype = ReadInt(panel, ring);
    const int zoom = ReadInt(panel, zoomToggle);
    const TrendAxis axis = TrendYAxis(gtype, zoom != 0, ccdvirtpixel, YAXISMIN, YAXISMAX, umTeach,
                                      umupTHD, umloTHD, value);
    if (axis.pixelView) {
        SetCtrlAttribute(panel, chart, ATTR_YPRECISION, 0);
        SetCtrlAttribute(panel, chart, ATTR_YNAME, kTrendPixelAxis);
    }
    SetAxisScalingMode(panel, chart, VAL_LEFT_YAXIS, VAL_MANUAL, axis.min, axis.max);
    NoteAxisUnit(panel, chart, axis.pixelView);
    SetCtrlAttribute(panel, chart, ATTR_POINTS_PER_SCREEN, kTrendSamples + 1);
    // Redraw the whole history so the chart shows exactly the last 100 samples.
    ClearStripChart(panel, chart);
    PlotStripChart(panel, chart, arrayNORM, kTrendValues);
}

}  // namespace

TrendFillAxis FillAxisAction(TrendAxisUnit shown, bool mmView) {
    if (mmView) return shown == TrendAxisUnit::Mm ? TrendFillAxis::Keep : TrendFillAxis::SetMm;
    return shown == TrendAxisUnit::Pixel ? TrendFillAxis::Keep : TrendFillAxis::SetPixel;
}

void FillTrendAxis(int panel, int chart) {
    const int ring = panel == pTGraph ? TGRAPH_RINGGTYPE : PA_RINGGTYPE;
    const bool mmView = ReadInt(panel, ring) != 0;
    const auto known = axisUnits.find({panel, chart});
    const TrendAxisUnit shown = known == axisUnits.end() ? TrendAxisUnit::None : known->second;
    switch (FillAxisAction(shown, mmView)) {
        case TrendFillAxis::Keep:
            break;
        case TrendFillAxis::SetMm:
            SetAxisScalingMode(panel, chart, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0,
                               static_cast<double>(YAXISMAX));
            NoteAxisUnit(panel, chart, false);
            break;
        case TrendFillAxis::SetPixel:
            SetAxisScalingMode(panel, chart, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, ccdvirtpixel);
            NoteAxisUnit(panel, chart, true);
            break;
    }
}

void ForgetTrendAxes() { axisUnits.clear(); }

void SetTrendTraceColours(int panel, int chart) {
    static const int colours[kTrendTraces] = {VAL_BLACK,    VAL_RED,      VAL_RED, VAL_DK_GREEN,
                                              VAL_DK_GREEN, VAL_DK_GREEN, kBlue};
    for (int i = 0; i < kTrendTraces; ++i)
        SetTraceAttribute(panel, chart, i + 1, ATTR_TRACE_COLOR, colours[i]);
}

void PlotTrendSample(int panel, int ring, int zoomToggle, int chart, const Sample& s) {
    const ParaGeneral& g = parameter.PARA0;
    CalcUMThresholds(g.EvalMode);

    // One history for both faces: their trends continue each other.
    const int32_t extreme = ChosenExtreme(g.AnalogOutMode, s.umValue, s.umMax, s.umMin);
    AppendTrendSample(arrayNORM, MakeTrendSample(umTeach, s.umValue, extreme, umupTHD, umloTHD,
                                                 s.master.edge, s.slave.edge));
    const ThresholdResult& window = WindowInForce();
    liveRecords.Add(
        {Timer(), s.umValue, umupTHD, umloTHD, umTeach, window.reference, window.tolFieldsEnabled});
    AddStatisticsSample(s.umValue);
    ShowStatistics(false);

    if (!frozen) DrawTrend(panel, ring, zoomToggle, chart, s.umValue);
}

void FreezeTrend(bool on) {
    if (on == frozen) return;
    frozen = on;
    if (on) heldRecords = liveRecords.All();
    SetGraphViewFrozen(pPA, PA_STRIPCHART, on ? 1 : 0);
    SetGraphViewFrozen(pTGraph, TGRAPH_STRIPCHART, on ? 1 : 0);
    if (on) return;
    heldRecords.clear();
    // Back to live at once, not only at the next sample (there may be none coming).
    DrawTrend(pPA, PA_RINGGTYPE, PA_TOGGBTNZOOM, PA_STRIPCHART, umValue);
    DrawTrend(pTGraph, TGRAPH_RINGGTYPE, TGRAPH_TOGGBTNZOOM, TGRAPH_STRIPCHART, umValue);
}

bool TrendFrozen() { return frozen; }

const std::vector<TrendRecord>& ShownTrendRecords() {
    return frozen ? heldRecords : liveRecords.All();
}

void ClearTrendRecords() {
    liveRecords.Clear();
    heldRecords.clear();
}

void PlotRAWGraph(const Sample& sample) {
    // Setting the trace count empties the chart, and a held picture keeps its points.
    if (!frozen) SetCtrlAttribute(pPA, PA_STRIPCHART, ATTR_NUM_TRACES, kTrendTraces);
    PlotTrendSample(pPA, PA_RINGGTYPE, PA_TOGGBTNZOOM, PA_STRIPCHART, sample);
}

// Pixel view: the two pixel traces on a fixed 0..N axis, zoom switched off on this
// panel when the operator chose the view; millimetre view: the five mm traces, their
// range following the next sample.
static void ApplyGraphType(int panel, int ring, int chart, int toggle, bool zoomOffInPixelView) {
    const bool pixel = ReadInt(panel, ring) == 0;
    if (pixel && zoomOffInPixelView) SetCtrlVal(panel, toggle, 0);  // zoom_flag keeps its state
    for (int trace = 1; trace <= kTrendTraces; ++trace) {
        const bool mmTrace = trace <= 5;
        SetTraceAttribute(panel, chart, trace, ATTR_TRACE_VISIBLE, mmTrace != pixel ? 1 : 0);
    }
    if (pixel) {
        SetCtrlAttribute(panel, chart, ATTR_YPRECISION, 0);
        SetCtrlAttribute(panel, chart, ATTR_YNAME, kTrendPixelAxis);
        SetAxisScalingMode(panel, chart, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, ccdvirtpixel);
        NoteAxisUnit(panel, chart, true);
    } else {
        SetCtrlAttribute(panel, chart, ATTR_YPRECISION, static_cast<int>(YPRECISION));
        SetCtrlAttribute(panel, chart, ATTR_YNAME, kTrendMmAxis);
    }
}

// At start the zoom toggles keep the state the settings gave them.
void ApplyGraphTypes() {
    ApplyGraphType(pPA, PA_RINGGTYPE, PA_STRIPCHART, PA_TOGGBTNZOOM, false);
    ApplyGraphType(pTGraph, TGRAPH_RINGGTYPE, TGRAPH_STRIPCHART, TGRAPH_TOGGBTNZOOM, false);
}

// Both faces' selectors call these; the panel the event came from names the face.
int CC_RINGgtype(int panel, int, int event, void*, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    if (panel == pTGraph)
        ApplyGraphType(pTGraph, TGRAPH_RINGGTYPE, TGRAPH_STRIPCHART, TGRAPH_TOGGBTNZOOM, true);
    else
        ApplyGraphType(pPA, PA_RINGGTYPE, PA_STRIPCHART, PA_TOGGBTNZOOM, true);
    return 0;
}

int CC_TOGGBTNZoom(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    const int on = ReadInt(panel, control);
    zoom_flag = on ? 1 : 0;
    SetTwins(Twin::ZoomToggle, zoom_flag);
    return 0;
}

}  // namespace kvex
