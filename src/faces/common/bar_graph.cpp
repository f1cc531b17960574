/*
 * Draws the edge bars, cursors, tolerance bands and markers of both sensors on a pair of graphs,
 * and refreshes the main panel's number fields. PlotVIDEOBarGraph writes the fields and then calls
 * PlotBarGraphPair, which clears and redraws the graphs and ends in PlotTolWindowOn. The
 * calculations get their inputs as structs filled from globals. Two of those globals, umValue and
 * Mvalue, are rewritten on the way, so the order of the calls matters.
 */
#include "faces/common/bar_graph.h"

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/panel_mapping.h"
#include "link/evaluation.h"
#include "measure/thresholds.h"
#include "measure/units.h"
#include "platform/platform_panels.h"

namespace kvex {

// The cursor positions last drawn by PlotBarGraphPair, after clamping; the tolerance window is
// planned from these and not from the raw Aval and Bval.
uint16_t curposA = 1, curposB = 1;

namespace {

// Cursor 2 is the marker; cursor 1 is the edge position set by PlotBarGraphPair. Hiding only
// removes the point style, so Show has to set the style again as well as the position.
void DrawGraphPlan(int panel, int graph, const GraphPlan& g) {
    switch (g.marker.action) {
        case MarkerAction::Show:
            SetCursorAttribute(panel, graph, 2, ATTR_CURSOR_POINT_STYLE, VAL_SOLID_CIRCLE);
            SetGraphCursor(panel, graph, 2, g.marker.x, g.marker.y);
            break;
        case MarkerAction::Hide:
            SetCursorAttribute(panel, graph, 2, ATTR_CURSOR_POINT_STYLE, VAL_NO_POINT);
            break;
        case MarkerAction::Unchanged:
            break;
    }
    // The band reaches up to 0.35 and the red edge bars start at 0.25, so the two overlap in
    // height. PlotBarGraphPair draws the band after the bars.
    if (g.hasBand)
        PlotRectangle(panel, graph, g.band.x1, 0.0, g.band.x2, 0.35, VAL_GREEN, VAL_GREEN);
}

}  // namespace

// The three ranges are taken as they stand, so SelectModeRanges must already have set them for the
// current mode.
TolWidthInput CurrentTolWidthInput() {
    TolWidthInput in;
    in.ccdvirtpixel = ccdvirtpixel;
    in.evalMode = parameter.PARA0.EvalMode;
    in.hardwareMode = parameter.PARA0.HardwareMode;
    in.upperTol = parameter.PARA0.umUpperTolerance;
    in.lowerTol = parameter.PARA0.umLowerTolerance;
    in.poti = poti;
    in.umRange = umRange;
    in.umRangeA = umRangeA;
    in.umRangeB = umRangeB;
    return in;
}

// Mode, positions and tolerance widths come from the caller; the measurement mode, teach pixels,
// edge counts and Mvalue come from the globals of the moment.
TolWindowInput CurrentTolWindowInput(uint16_t evalMode, uint16_t posA, uint16_t posB,
                                     uint16_t tolUp, uint16_t tolLo) {
    TolWindowInput in;
    in.evalMode = evalMode;
    in.posA = posA;
    in.posB = posB;
    in.tolUp = tolUp;
    in.tolLo = tolLo;
    in.ccdvirtpixel = ccdvirtpixel;
    in.teachPixA = parameter.PARA1.TeachValue;
    in.teachPixB = parameter.PARA2.TeachValue;
    in.measurementMode = parameter.PARA0.MeasurementMode;
    in.edcntA = edcntA;
    in.edcntB = edcntB;
    in.mvalue = Mvalue;
    return in;
}

void PlotTolWindowOn(int panel, int graphA, int graphB, uint16_t evalMode, uint16_t posA,
                     uint16_t posB, uint16_t tolUp, uint16_t tolLo) {
    // One plan covers both graphs. Mvalue goes in and comes back limited, so a repeated call
    // without a new sample starts from the limited value.
    const TolWindowPlan plan =
        PlanTOLWindow(CurrentTolWindowInput(evalMode, posA, posB, tolUp, tolLo));
    Mvalue = plan.mvalue;  // later readers see the limited value
    DrawGraphPlan(panel, graphA, plan.master);
    DrawGraphPlan(panel, graphB, plan.slave);
}

void PlotTOLWindow(uint16_t evalMode, uint16_t posA, uint16_t posB, uint16_t tolUp,
                   uint16_t tolLo) {
    PlotTolWindowOn(pPA, PA_GRAPH_A, PA_GRAPH_B, evalMode, posA, posB, tolUp, tolLo);
}

// Modes 1 and 2 show the dynamic power, the others the set one: with Power 500 and dynpow 320,
// mode 1 gives 320 and mode 0 gives 500.
int LaserPowerShown(const ParaSensor& s, uint16_t dynpow) {
    return static_cast<int>(s.PowerMode == 1 || s.PowerMode == 2 ? dynpow : s.Power);
}

void PlotBarGraphPair(int panel, int graphA, int graphB) {
    const uint16_t n = ccdvirtpixel;
    const TolWidths w = ToleranceWidths(CurrentTolWidthInput());

    curposA = ClampCursor(Aval, n);
    curposB = ClampCursor(Bval, n);

    SetAxisScalingMode(panel, graphA, VAL_XAXIS, VAL_MANUAL, 0.0, n);
    SetAxisScalingMode(panel, graphB, VAL_XAXIS, VAL_MANUAL, 0.0, n);
    // The index -1 removes all plots of the graph. Without this, the rectangles of earlier samples
    // would pile up under the new ones.
    DeleteGraphPlot(panel, graphA, -1);
    DeleteGraphPlot(panel, graphB, -1);
    SetGraphCursor(panel, graphA, 1, curposA, 0.75);
    SetGraphCursor(panel, graphB, 1, curposB, 0.75);

    // The bars are built from the unclamped positions, unlike the cursors above.
    const BarSpan ea = EdgeBar(Aval, peakwA);
    const BarSpan eb = EdgeBar(Bval, peakwB);
    PlotRectangle(panel, graphA, ea.x1, 0.25, ea.x2, 1.0, VAL_RED, VAL_RED);
    PlotRectangle(panel, graphB, eb.x1, 0.25, eb.x2, 1.0, VAL_RED, VAL_RED);

    PlotTolWindowOn(panel, graphA, graphB, parameter.PARA0.EvalMode, curposA, curposB, w.tolUp,
                    w.tolLo);
}

// Replaces umValue in place, so code that needs the measured value, such as the trend sample, must
// read it before this call.
void PlotVIDEOBarGraph() {
    const ParaGeneral& g = parameter.PARA0;

    SetCtrlVal(pPA, PA_NUMBVAL, static_cast<int>(Bval));
    SetCtrlVal(pPA, PA_NUMAVAL, static_cast<int>(Aval));
    SetCtrlVal(pPA, PA_NUMMVALUE, static_cast<int>(Mvalue));

    // From here on umValue is the displayed value (colour, recorder).
    umValue = DisplayedValue(g.AnalogOutMode, umValue, umMax, umMin);
    SetCtrlVal(pPA, PA_NUMVALUE, UmToMm(umValue));
    SetCtrlVal(pPA, PA_NUMVALA, UmToMm(umValA));
    SetCtrlVal(pPA, PA_NUMVALB, UmToMm(umValB));
    SetCtrlVal(pPA, PA_NUMMAX, UmToMm(umMax));
    SetCtrlVal(pPA, PA_NUMMIN, UmToMm(umMin));

    ShowLaserPower(pPara1, PARA1_NUMPOWER, parameter.PARA1, dynpowA);
    ShowLaserPower(pPara2, PARA2_NUMPOWER, parameter.PARA2, dynpowB);

    // Judged on the displayed value, so it must follow the conversion above; the thresholds are
    // those last stored by CalcUMThresholds.
    const int colour = IsOutOfTolerance(umValue, umupTHD, umloTHD) ? VAL_RED : VAL_DK_GREEN;
    SetCtrlAttribute(pPA, PA_NUMVALUE, ATTR_TEXT_BGCOLOR, colour);
    SetCtrlAttribute(pPA, PA_NUMMVALUE, ATTR_TEXT_BGCOLOR, colour);

    PlotBarGraphPair(pPA, PA_GRAPH_A, PA_GRAPH_B);
}

// Works on a copy, so the caller's sample keeps its measured value and pixel, whereas
// PlotVIDEOBarGraph changes the global. The extremes also come from the sample itself and not from
// umMax and umMin.
Sample ShownSample(const Sample& sample, uint16_t analogOutMode, uint16_t evalMode, uint16_t n) {
    Sample shown = sample;
    shown.umValue = DisplayedValue(analogOutMode, sample.umValue, sample.umMax, sample.umMin);
    shown.evaluatedPixel = LimitedEvaluatedPixel(evalMode, sample.evaluatedPixel, n);
    return shown;
}

}  // namespace kvex
