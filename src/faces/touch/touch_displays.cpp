/*
 * Puts measured values on the touch face: number fields, tolerance colours and lamps, bar graphs
 * and the recorder chart. The video path picks the displayed value from the globals, fills the
 * fields of the active page and then colours and lights them from the thresholds. The recorder
 * path starts from a sample, recomputes the thresholds, appends to a fixed-length history and
 * redraws the chart from it. Both paths overwrite the global umValue with the value shown, so code
 * that runs later sees that value and not the raw measurement.
 */
#include "faces/touch/touch_displays.h"

#include <cstring>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/bar_graph.h"
#include "faces/common/evaluation.h"
#include "faces/common/panel_mapping.h"
#include "faces/common/trend_graph.h"
#include "faces/common/ui_helpers.h"
#include "faces/touch/touch_navigation.h"
#include "measure/bar_bands.h"
#include "measure/thresholds.h"
#include "measure/units.h"
#include "measure/zoom_band.h"
#include "platform/platform_panels.h"

namespace kvex {

// Starts as zeros, so the chart shows a zero line that is pushed out one sample at a time and is
// gone after 100 calls.
double arrayREC[kRecChartValues] = {};

namespace {

// At most one lamp is lit. A value of which other than -1, 0 or 1 matches no comparison and turns
// all three off.
void SetLamps(int panel, int below, int inside, int above, int which /* -1 below, 0, 1 */) {
    SetCtrlVal(panel, inside, which == 0 ? 1 : 0);
    SetCtrlVal(panel, above, which == 1 ? 1 : 0);
    SetCtrlVal(panel, below, which == -1 ? 1 : 0);
}

// Setpoint and tolerances come from the parameter record, the extremes from the running globals
// umMax and umMin, hence the two different conversions.
void ShowToleranceFields(int panel, int setpoint, int plus, int minus, int max, int min) {
    const ParaGeneral& g = parameter.PARA0;
    SetCtrlVal(panel, setpoint, StoredUmToMm(g.umSetpoint));
    SetCtrlVal(panel, plus, StoredUmToMm(g.umUpperTolerance));
    SetCtrlVal(panel, minus, StoredUmToMm(g.umLowerTolerance));
    SetCtrlVal(panel, max, UmToMm(umMax));
    SetCtrlVal(panel, min, UmToMm(umMin));
}

}  // namespace

void SwitchTouchLampsOff(bool numericPage, bool graphPage) {
    // 2 is outside the three lamp positions and so clears the triple.
    if (numericPage) SetLamps(pTNum, TNUM_LEDBELOW, TNUM_LEDINSIDE, TNUM_LEDABOVE, 2);
    if (graphPage) SetLamps(pTGraph, TGRAPH_LEDBELOW, TGRAPH_LEDINSIDE, TGRAPH_LEDABOVE, 2);
}

void PlotTSD_TOLWindow(uint16_t evalMode, uint16_t posA, uint16_t posB, uint16_t tolUp,
                       uint16_t tolLo) {
    PlotTolWindowOn(pTSD, TSD_GRAPH_A, TSD_GRAPH_B, evalMode, posA, posB, tolUp, tolLo);
}

void PlotTSD_VIDEOBarGraph() {
    const ParaGeneral& g = parameter.PARA0;
    const bool numeric = ReadInt(pTSD, TSD_TTOGG_NUM) != 0;
    const bool recorder = ReadInt(pTSD, TSD_TTOGG_RECORDER) != 0;

    // From here on umValue is the displayed value.
    umValue = DisplayedValue(g.AnalogOutMode, umValue, umMax, umMin);
    // The numeric page wins if both toggles are on. The fields must be filled after umValue has
    // been replaced above, so that the number shown is the one judged against the tolerance below.
    if (numeric) {
        SetCtrlVal(pTNum, TNUM_TEXTMEASVALUE, UmToMm(umValue));
        ShowToleranceFields(pTNum, TNUM_NDISPMMSETPOINT, TNUM_NDISPMMTOLPLUS, TNUM_NDISPMMTOLMINUS,
                            TNUM_NUMMAX, TNUM_NUMMIN);
    } else if (recorder) {
        SetCtrlVal(pTRec, TREC_NUMVALUE, UmToMm(umValue));
    } else {
        // Graph, parameter or video page: hidden pages are kept current too.
        SetCtrlVal(pTMval, TMVAL_NUMVALUE, UmToMm(umValue));
        SetCtrlVal(pTMval, TMVAL_NUMVALA, UmToMm(umValA));
        SetCtrlVal(pTMval, TMVAL_NUMVALB, UmToMm(umValB));
        SetCtrlVal(pTMval, TMVAL_NUMMVALUE, static_cast<int>(Mvalue));
        SetCtrlVal(pTMval, TMVAL_NUMAVAL, static_cast<int>(Aval));
        SetCtrlVal(pTMval, TMVAL_NUMBVAL, static_cast<int>(Bval));
        ShowToleranceFields(pTGraph, TGRAPH_NUMSETPOINT, TGRAPH_NUMTOLPLUS, TGRAPH_NUMTOLMINUS,
                            TGRAPH_NUMMAX, TGRAPH_NUMMIN);
        ShowLaserPower(pTPara1, TPARA1_NUMPOWER, parameter.PARA1, dynpowA);
        ShowLaserPower(pTPara2, TPARA2_NUMPOWER, parameter.PARA2, dynpowB);
    }

    // The thresholds are used as they stand; unlike PlotTSD_RECGraph, this function does not
    // recompute them, so they must be current before the call.
    const bool out = IsOutOfTolerance(umValue, umupTHD, umloTHD);
    const int colour = out ? kTouchAlarm : kTouchInside;
    // All four backgrounds are coloured whichever page is active, so a page opened later already
    // has the right colour.
    SetCtrlAttribute(pTMval, TMVAL_NUMVALUE, ATTR_TEXT_BGCOLOR, colour);
    SetCtrlAttribute(pTMval, TMVAL_NUMMVALUE, ATTR_TEXT_BGCOLOR, colour);
    SetCtrlAttribute(pTNum, TNUM_TEXTMEASVALUE, ATTR_TEXT_BGCOLOR, colour);
    SetCtrlAttribute(pTRec, TREC_NUMVALUE, ATTR_TEXT_BGCOLOR, colour);
    // With umupTHD 500 and umloTHD -500, a value of 620 gives 1, -700 gives -1 and 100 gives 0.
    const int which = !out ? 0 : (umValue > umupTHD ? 1 : -1);
    if (numeric)
        SetLamps(pTNum, TNUM_LEDBELOW, TNUM_LEDINSIDE, TNUM_LEDABOVE, which);
    else
        SetLamps(pTGraph, TGRAPH_LEDBELOW, TGRAPH_LEDINSIDE, TGRAPH_LEDABOVE, which);

    PlotBarGraphPair(pTSD, TSD_GRAPH_A, TSD_GRAPH_B);
}

void PlotTSD_RAWGraph(const Sample& sample) {
    // Seven traces by the layout; only the screen width is set.
    PlotTrendSample(pTGraph, TGRAPH_RINGGTYPE, TGRAPH_TOGGBTNZOOM, TGRAPH_STRIPCHART, sample);
}

void AppendRecSample(double* history, int32_t teach, int32_t value, int32_t upperThd,
                     int32_t lowerThd) {
    // Source and target overlap, which memmove permits and memcpy does not. The 396 newer values
    // move down by 4, leaving indices 396 to 399 for the new sample; history must hold
    // kRecChartValues doubles.
    std::memmove(history, history + kRecChartTraces,
                 sizeof(double) * (kRecChartValues - kRecChartTraces));
    double* last = history + kRecChartValues - kRecChartTraces;
    last[0] = teach / 1000.0;
    last[1] = value / 1000.0;
    last[2] = upperThd / 1000.0;
    last[3] = lowerThd / 1000.0;
}

void PlotTSD_RECGraph(const Sample& sample) {
    const ParaGeneral& g = parameter.PARA0;
    // Has to come first: the colour, the zoom band and the stored sample below all use umupTHD and
    // umloTHD.
    CalcUMThresholds(g.EvalMode);
    // The page shows the extreme the analog output follows; the faces' fields read
    // umValue as the shown value from here on.
    int32_t value = sample.umValue;
    if (g.AnalogOutMode == 1) value = sample.umMax;
    if (g.AnalogOutMode == 2) value = sample.umMin;
    umValue = value;

    const bool out = IsOutOfTolerance(value, umupTHD, umloTHD);
    SetCtrlAttribute(pTRec, TREC_NUMVALUE, ATTR_TEXT_BGCOLOR, out ? kTouchAlarm : kTouchInside);
    SetCtrlVal(pTRec, TREC_NUMVALUE, UmToMm(value));

    // Computed on each call but used only while the zoom toggle is on.
    const ZoomBand band = ComputeZoomBand(umTeach, umupTHD, umloTHD, value);
    AppendRecSample(arrayREC, umTeach, value, umupTHD, umloTHD);

    SetCtrlAttribute(pTRec, TREC_STRIPCHART, ATTR_YPRECISION, static_cast<int>(YPRECISION));
    SetCtrlAttribute(pTRec, TREC_STRIPCHART, ATTR_YNAME, kTrendMmAxis);
    // Without zoom the axis keeps its fixed limits. With zoom a band from -200 to 1500 µm becomes
    // -0.2 to 1.5 mm.
    if (ReadInt(pTRec, TREC_TOGGZOOM) == 0)
        SetAxisScalingMode(pTRec, TREC_STRIPCHART, VAL_LEFT_YAXIS, VAL_MANUAL, YAXISMIN, YAXISMAX);
    else
        SetAxisScalingMode(pTRec, TREC_STRIPCHART, VAL_LEFT_YAXIS, VAL_MANUAL,
                           static_cast<double>(band.bottomUm) / 1000.0,
                           static_cast<double>(band.topUm) / 1000.0);
    SetCtrlAttribute(pTRec, TREC_STRIPCHART, ATTR_POINTS_PER_SCREEN, kRecChartSamples + 1);
    // The whole history is plotted again each time, so the old trace must go first or the 100
    // samples would be appended to it. The count passed next is of values over all traces, 400,
    // not of samples.
    ClearStripChart(pTRec, TREC_STRIPCHART);
    PlotStripChart(pTRec, TREC_STRIPCHART, arrayREC, kRecChartValues);
}

}  // namespace kvex
