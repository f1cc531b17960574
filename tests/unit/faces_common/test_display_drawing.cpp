// The desktop drawings on the headless provider, with a small layout of the
// display controls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/bar_graph.h"
#include "faces/common/evaluation.h"
#include "faces/common/trend_graph.h"
#include "faces/common/video_graph.h"
#include "link/measurement.h"
#include "measure/thresholds.h"
#include "platform/headless/headless.h"

using namespace kvex;

namespace {

// Each test gets a fresh headless provider, but the records, evaluation state and trend history
// are globals that outlive a test, so SetUp resets them. The provider has to be installed before
// LoadPanel, because the panels and whatever is drawn on them are read back through hp.
class DisplayDrawing : public ::testing::Test {
protected:
    HeadlessProvider hp;

    void SetUp() override {
        hp.install();
        InitRecordDefaults();
        ResetEvaluationState();
        ClearTrendHistory();
        const std::string f = KVEX_SOURCE_DIR "/tests/unit/faces_common/fixtures/display.uir";
        pPA = LoadPanel(0, f, PNL_PA);
        pPara1 = LoadPanel(0, f, PNL_PARA1);
        pPara2 = LoadPanel(0, f, PNL_PARA2);
        pTGraph = LoadPanel(0, f, PNL_TGRAPH);
        pTVideo = LoadPanel(0, f, PNL_TVIDEO);
        ASSERT_GT(pPA, 0) << hp.lastError();
        ASSERT_GT(pTVideo, 0) << hp.lastError();
        // The pixel and level expectations below are worked out for 4096 pixels and 256 levels, so
        // both are pinned here. tsd_flag starts at 0; tests that need the touch face to count as
        // active set it to 1.
        ccdvirtpixel = 4096;
        ADCMAX = 256;
        tsd_flag = 0;
    }

    // MASTER, absolute, tolerances from the parameter set.
    void MasterAbsolute() {
        // SelectModeRanges comes before CalcUMThresholds, since the thresholds are worked out
        // within the range of the mode. The result is 55000 + 1500 = 56500 and 55000 - 1000 =
        // 54000. In pixels the tolerances are 1500 * 4096 / 10000 = 614.4 and 1000 * 4096 / 10000
        // = 409.6, both cut to whole pixels and not rounded.
        parameter.PARA0.EvalMode = 1;
        parameter.PARA0.HardwareMode = 0;
        parameter.PARA0.MeasurementMode = 0;
        parameter.PARA0.umUpperTolerance = 1500;  // 614 px of 4096 over 10 mm
        parameter.PARA0.umLowerTolerance = 1000;  // 409 px
        parameter.PARA1.umTeachValue = 55000;
        parameter.PARA1.TeachValue = 2000;
        SelectModeRanges(1);
        CalcUMThresholds(1);
        Aval = 2010;
        Bval = 1500;
        peakwA = 40;
        peakwB = 20;
        umValue = 55000;
    }

    // Picks the filled bars of one colour from a desktop graph, in drawing order. It returns
    // copies, so a result stays valid when the graph is drawn again.
    std::vector<HeadlessProvider::Plot> Rects(int graph, int colour) {
        std::vector<HeadlessProvider::Plot> out;
        for (const auto& p : hp.plots(pPA, graph))
            if (p.rectangle && p.color == colour) out.push_back(p);
        return out;
    }
};

TEST_F(DisplayDrawing, BarGraphShowsEdgeBandAndMarkersForMasterAbsolute) {
    MasterAbsolute();
    PlotVIDEOBarGraph();

    // Values are held in thousandths of a millimetre and shown in millimetres, so 55000 appears as
    // 55.0. The edge position is shown as the plain pixel number.
    EXPECT_DOUBLE_EQ(hp.value(pPA, PA_NUMVALUE), 55.0);
    EXPECT_DOUBLE_EQ(hp.value(pPA, PA_NUMAVAL), 2010);
    EXPECT_EQ(hp.attr(pPA, PA_NUMVALUE, ATTR_TEXT_BGCOLOR), VAL_DK_GREEN);

    // The edge bar is centred on Aval and as wide as peakwA: 2010 - 40 / 2 = 1990 and 2010 + 40 /
    // 2 = 2030.
    auto edge = Rects(PA_GRAPH_A, VAL_RED);
    ASSERT_EQ(edge.size(), 1u);
    EXPECT_DOUBLE_EQ(edge[0].x1, 1990);
    EXPECT_DOUBLE_EQ(edge[0].x2, 2030);
    EXPECT_DOUBLE_EQ(edge[0].y1, 0.25);
    EXPECT_DOUBLE_EQ(edge[0].y2, 1.0);

    // The band is placed around the taught pixel 2000, not around the measured edge, and runs from
    // 1591 to 2614. The lower tolerance extends it to the left and the upper one to the right.
    // Graph B gets no band in this mode.
    auto band = Rects(PA_GRAPH_A, VAL_GREEN);
    ASSERT_EQ(band.size(), 1u);
    EXPECT_DOUBLE_EQ(band[0].x1, 2000 - 409);
    EXPECT_DOUBLE_EQ(band[0].x2, 2000 + 614);
    EXPECT_DOUBLE_EQ(band[0].y2, 0.35);
    EXPECT_TRUE(Rects(PA_GRAPH_B, VAL_GREEN).empty());

    // Cursor 1 marks the measured edge and cursor 2 the taught position. On graph B cursor 2 is
    // hidden by giving it no point style.
    auto c1 = hp.cursor(pPA, PA_GRAPH_A, 1);
    EXPECT_DOUBLE_EQ(c1.x, 2010);
    EXPECT_DOUBLE_EQ(c1.y, 0.75);
    auto c2 = hp.cursor(pPA, PA_GRAPH_A, 2);
    EXPECT_EQ(c2.pointStyle, VAL_SOLID_CIRCLE);
    EXPECT_DOUBLE_EQ(c2.x, 2000);
    EXPECT_DOUBLE_EQ(c2.y, 0.25);
    EXPECT_EQ(hp.cursor(pPA, PA_GRAPH_B, 2).pointStyle, VAL_NO_POINT);

    // A second reply replaces the plots instead of piling them up.
    PlotVIDEOBarGraph();
    // One edge bar and one tolerance band; without clearing first there would be four plots.
    EXPECT_EQ(hp.plots(pPA, PA_GRAPH_A).size(), 2u);
}

TEST_F(DisplayDrawing, ToleranceColourIsInsideOnTheThresholds) {
    MasterAbsolute();  // thresholds 56500 / 54000
    struct Case {
        int32_t v;
        int colour;
    } cases[] = {{56500, VAL_DK_GREEN}, {56501, VAL_RED}, {54000, VAL_DK_GREEN}, {53999, VAL_RED}};
    // Only umValue changes between the cases, so the thresholds from MasterAbsolute stay in force.
    // A value equal to a threshold still counts as inside, and one step of 0.001 mm beyond it
    // turns both fields red.
    for (const Case& c : cases) {
        umValue = c.v;
        PlotVIDEOBarGraph();
        EXPECT_EQ(hp.attr(pPA, PA_NUMVALUE, ATTR_TEXT_BGCOLOR), c.colour) << c.v;
        EXPECT_EQ(hp.attr(pPA, PA_NUMMVALUE, ATTR_TEXT_BGCOLOR), c.colour) << c.v;
    }
}

TEST_F(DisplayDrawing, AnalogOutModeMaxShowsAndColoursTheMaximum) {
    MasterAbsolute();
    parameter.PARA0.AnalogOutMode = 1;
    umValue = 55000;  // inside
    umMax = 57000;    // outside
    PlotVIDEOBarGraph();
    EXPECT_DOUBLE_EQ(hp.value(pPA, PA_NUMVALUE), 57.0);
    EXPECT_EQ(hp.attr(pPA, PA_NUMVALUE, ATTR_TEXT_BGCOLOR), VAL_RED);
    // The bar graph step writes the chosen maximum back into the global umValue. Code that needs
    // the value as it was received has to take it before this call.
    EXPECT_EQ(umValue, 57000);
}

TEST_F(DisplayDrawing, EdgeCursorIsClampedButEdgeBarIsNot) {
    MasterAbsolute();
    Aval = 0;
    PlotVIDEOBarGraph();
    // The cursor is held within 1 to ccdvirtpixel, while the bar keeps its true place: 0 - 40 / 2
    // = -20.
    EXPECT_DOUBLE_EQ(hp.cursor(pPA, PA_GRAPH_A, 1).x, 1);
    auto edge = Rects(PA_GRAPH_A, VAL_RED);
    ASSERT_EQ(edge.size(), 1u);
    EXPECT_DOUBLE_EQ(edge[0].x1, -20);

    Aval = 5000;
    PlotVIDEOBarGraph();
    EXPECT_DOUBLE_EQ(hp.cursor(pPA, PA_GRAPH_A, 1).x, 4096);
    // curposA holds the limited position, not the raw 5000 in Aval.
    EXPECT_EQ(curposA, 4096);
}

TEST_F(DisplayDrawing, PowerFieldShowsDynamicPowerInDynAndExtModes) {
    MasterAbsolute();
    dynpowA = 777;
    dynpowB = 333;
    // Each sensor's own PowerMode decides what its field shows: mode 2 takes the dynamic power,
    // mode 0 the set Power. The four numbers differ, so a mix-up of sensor or source would show.
    parameter.PARA1.PowerMode = 2;
    parameter.PARA1.Power = 500;
    parameter.PARA2.PowerMode = 0;
    parameter.PARA2.Power = 444;
    PlotVIDEOBarGraph();
    EXPECT_DOUBLE_EQ(hp.value(pPara1, PARA1_NUMPOWER), 777);
    EXPECT_DOUBLE_EQ(hp.value(pPara2, PARA2_NUMPOWER), 444);
}

TEST_F(DisplayDrawing, CenterLimitsMvalueForLaterReaders) {
    parameter.PARA0.EvalMode = 3;
    parameter.PARA0.HardwareMode = 0;
    SelectModeRanges(3);
    CalcUMThresholds(3);
    Mvalue = 9000;
    Aval = Bval = 2000;
    PlotVIDEOBarGraph();
    // The limit is twice ccdvirtpixel, 2 * 4096 = 8192, and it is written back to the global, so
    // later readers get 8192 and not 9000.
    EXPECT_EQ(Mvalue, 8192);
    auto c2 = hp.cursor(pPA, PA_GRAPH_A, 2);
    EXPECT_EQ(c2.pointStyle, VAL_SOLID_CIRCLE);
    EXPECT_DOUBLE_EQ(c2.x, 4096);
    EXPECT_DOUBLE_EQ(c2.y, 0.75);
    EXPECT_EQ(hp.cursor(pPA, PA_GRAPH_B, 2).pointStyle, VAL_NO_POINT);
    // Field shows the reply's value, taken before the limit.
    EXPECT_DOUBLE_EQ(hp.value(pPA, PA_NUMMVALUE), 9000);
}

// The desktop recorder writes ShownSample of the sample it took; the line must hold what
// the value fields leave behind after the bar graph step.
TEST_F(DisplayDrawing, ShownSampleIsWhatTheBarGraphStepLeaves) {
    struct Case {
        uint16_t analogOut, evalMode;
        int32_t value, max, min;
        uint16_t mvalue;
    } const cases[] = {
        {0, 1, 55000, 57000, 53000, 100},  {1, 1, 55000, 57000, 53000, 100},
        {2, 1, 55000, 57000, 53000, 100},  {3, 1, 55000, 57000, 53000, 100},
        {0, 3, 55000, 57000, 53000, 9000}, {0, 4, -5, 7, -9, 8191},
        {1, 4, -5, 7, -9, 8192},           {0, 1, 55000, 57000, 53000, 9000},
    };
    // PlotVIDEOBarGraph changes umValue and Mvalue in place, and those globals then serve as the
    // expected result for ShownSample. The two functions have to apply the same selection and
    // limit; a change to one of them alone fails here. The cases include values on both sides of
    // 8192 and negative ones.
    for (const Case& c : cases) {
        parameter.PARA0.EvalMode = c.evalMode;
        parameter.PARA0.HardwareMode = 0;
        parameter.PARA0.AnalogOutMode = c.analogOut;
        SelectModeRanges(c.evalMode);
        CalcUMThresholds(c.evalMode);
        umValue = c.value;
        umMax = c.max;
        umMin = c.min;
        Mvalue = c.mvalue;
        Aval = Bval = 2000;
        // The sample must be taken before the bar graph step, because afterwards the globals no
        // longer hold the received values.
        const Sample taken = SampleOfRecords();
        PlotVIDEOBarGraph();
        const Sample shown = ShownSample(taken, c.analogOut, c.evalMode, ccdvirtpixel);
        EXPECT_EQ(shown.umValue, umValue) << c.analogOut << ' ' << c.evalMode;
        EXPECT_EQ(shown.evaluatedPixel, Mvalue) << c.analogOut << ' ' << c.evalMode;
        // Only the displayed values may be adjusted; the master's own reading passes through
        // unchanged.
        EXPECT_EQ(shown.master.um, taken.master.um);
    }
}

TEST_F(DisplayDrawing, ThresholdsFromPotentiometerDimTheToleranceEntries) {
    // In hardware mode 1 the potentiometer sets both tolerances: with poti at 1024 and a range of
    // 10000 they are 5000 each. The entry fields have no effect then and are dimmed.
    parameter.PARA0.HardwareMode = 1;
    poti = 1024;
    SelectModeRanges(1);  // umRange 10000
    CalcUMThresholds(1);
    EXPECT_EQ(umupTHD - umTeach, 5000);
    EXPECT_EQ(umTeach - umloTHD, 5000);
    EXPECT_EQ(hp.attr(pPA, PA_NUMTOLERANCEUP, ATTR_DIMMED), 1);
    EXPECT_EQ(hp.attr(pPA, PA_NUMTOLERANCELO, ATTR_DIMMED), 1);

    // Mode 2 goes back to the tolerances in the parameter set, so the fields must become usable
    // again. The evaluation mode is unchanged, so the ranges need not be selected a second time.
    parameter.PARA0.HardwareMode = 2;
    CalcUMThresholds(1);
    EXPECT_EQ(umupTHD - umTeach, parameter.PARA0.umUpperTolerance);
    EXPECT_EQ(hp.attr(pPA, PA_NUMTOLERANCEUP, ATTR_DIMMED), 0);
}

// No reply has been evaluated yet, so the mode change alone has to move the centre to 0. The
// limits of plus and minus 1000 come from the default tolerances, and the lower one needs a signed
// type.
TEST_F(DisplayDrawing, DiffAbsoluteCentresOnZeroRightAfterActivation) {
    parameter.PARA0.EvalMode = 4;
    parameter.PARA0.HardwareMode = 0;
    parameter.PARA0.MeasurementMode = 0;
    SelectModeRanges(4);
    CalcUMThresholds(4);
    EXPECT_EQ(umRange, 20000);
    EXPECT_EQ(umTeach, 0);
    EXPECT_EQ(umupTHD, 1000);
    EXPECT_EQ(umloTHD, -1000);
}

TEST_F(DisplayDrawing, VideoCurveDrawsSignalAndThresholdAsStepLines) {
    for (int i = 0; i < MAXPOINT; ++i) {
        adcbufA[i] = static_cast<uint16_t>(i);
        // 128 points spread over 4096 pixels gives a step of 32, so the last point lies at 127 *
        // 32 = 4064.
        xArray8[i] = i * 32.0;
    }
    // 33 percent of ADCMAX 256 is 84.48, cut to 84 for the whole line.
    FillThresholdLine(thdArrayA, 33);
    PlotVIDEOCurveA(kDesktopVideoGraphs, adcbufA, thdArrayA, xArray8);

    auto plots = hp.plots(pPA, PA_GRAPHVIDEOMASTER);
    ASSERT_EQ(plots.size(), 2u);
    EXPECT_EQ(plots[0].color, VAL_RED);
    EXPECT_EQ(plots[0].plotStyle, VAL_THIN_STEP);
    EXPECT_DOUBLE_EQ(plots[0].y[100], 100);
    EXPECT_DOUBLE_EQ(plots[0].x[127], 4064);
    EXPECT_EQ(plots[1].color, VAL_DK_GREEN);
    EXPECT_DOUBLE_EQ(plots[1].y[0], 84);
    EXPECT_DOUBLE_EQ(plots[1].y[127], 84);
    auto left = hp.axis(pPA, PA_GRAPHVIDEOMASTER, VAL_LEFT_YAXIS);
    auto right = hp.axis(pPA, PA_GRAPHVIDEOMASTER, VAL_RIGHT_YAXIS);
    EXPECT_EQ(left.mode, VAL_MANUAL);
    EXPECT_DOUBLE_EQ(left.max, 256);
    EXPECT_DOUBLE_EQ(right.max, 256);

    // Redrawn, not added to.
    PlotVIDEOCurveA(kDesktopVideoGraphs, adcbufA, thdArrayA, xArray8);
    EXPECT_EQ(hp.plots(pPA, PA_GRAPHVIDEOMASTER).size(), 2u);

    // The graph set passed in selects the panel, so drawing the slave curve on the touch face
    // leaves the desktop slave graph empty.
    PlotVIDEOCurveB(kTouchVideoGraphs, adcbufB, thdArrayB, xArray8);
    EXPECT_EQ(hp.plots(pTVideo, TVIDEO_GRAPHVIDEOSLAVE).size(), 2u);
    EXPECT_TRUE(hp.plots(pPA, PA_GRAPHVIDEOSLAVE).empty());
}

TEST_F(DisplayDrawing, ThresholdSliderRedrawsTheLineWithoutTouchingTheParameter) {
    struct Case {
        int percent;
        uint16_t adcmax;
        double level;
    } cases[] = {{0, 256, 0}, {100, 256, 256}, {50, 256, 128}, {33, 256, 84}, {100, 1024, 1024}};
    for (const Case& c : cases) {
        ADCMAX = c.adcmax;
        // The control is set first because the callback receives no value in its event data and
        // has to read the slider itself. The level is percent * ADCMAX / 100 without the fraction,
        // so 100 percent gives 256 or 1024 depending on ADCMAX.
        SetCtrlVal(pPara2, PARA2_SLIDEVIDEOTHD_B, c.percent);
        CC_SLIDEVideoTHD_B(pPara2, PARA2_SLIDEVIDEOTHD_B, EVENT_VAL_CHANGED, nullptr, 0, 0);
        auto plots = hp.plots(pPA, PA_GRAPHVIDEOSLAVE);
        ASSERT_EQ(plots.size(), 2u);
        EXPECT_DOUBLE_EQ(plots[0].y[5], 0);  // no video read yet: flat signal
        EXPECT_DOUBLE_EQ(plots[1].y[5], c.level) << c.percent;
        EXPECT_EQ(thdArrayB[127], c.level);
    }
    EXPECT_EQ(parameter.PARA2.VideoThreshold, 50);
    // Commit events are not handled.
    SetCtrlVal(pPara2, PARA2_SLIDEVIDEOTHD_B, 10);
    // The line keeps 1024 from the last case, 100 percent of 1024; handling the commit would have
    // brought it down to about 102.
    CC_SLIDEVideoTHD_B(pPara2, PARA2_SLIDEVIDEOTHD_B, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(thdArrayB[0], 1024);
}

TEST_F(DisplayDrawing, VideoGraphHelpToggles) {
    // The same event shows the help text and then hides it, so the outcome depends on whether the
    // text is already visible.
    CC_GRAPHVideoSlave(pPA, PA_GRAPHVIDEOSLAVE, EVENT_RIGHT_CLICK, nullptr, 0, 0);
    EXPECT_EQ(hp.attr(pPA, PA_HELPTEXT2, ATTR_VISIBLE), 1);
    EXPECT_EQ(hp.attr(pPA, PA_HELPTEXT2, ATTR_TOP), 300 + 30);
    EXPECT_EQ(hp.attr(pPA, PA_HELPTEXT2, ATTR_LEFT), 400 + 60);
    auto lines = hp.textBoxLines(pPA, PA_HELPTEXT2);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "VIDEO-GRAPH-SLAVE:");
    CC_GRAPHVideoSlave(pPA, PA_GRAPHVIDEOSLAVE, EVENT_RIGHT_CLICK, nullptr, 0, 0);
    EXPECT_EQ(hp.attr(pPA, PA_HELPTEXT2, ATTR_VISIBLE), 0);
}

TEST_F(DisplayDrawing, TrendAppendsSamplesAndFollowsZoom) {
    parameter.PARA0.EvalMode = 1;
    parameter.PARA0.HardwareMode = 0;
    parameter.PARA0.MeasurementMode = 0;
    parameter.PARA0.umUpperTolerance = 100;
    parameter.PARA0.umLowerTolerance = 50;
    parameter.PARA1.umTeachValue = 50000;
    SelectModeRanges(1);
    umValue = 50300;
    Aval = 2000;
    Bval = 2100;
    SetCtrlVal(pPA, PA_RINGGTYPE, 1);
    SetCtrlVal(pPA, PA_TOGGBTNZOOM, 1);
    PlotRAWGraph(SampleOfRecords());

    auto axis = hp.axis(pPA, PA_STRIPCHART, VAL_LEFT_YAXIS);
    // The zoomed axis reaches 0.4 mm to either side of the taught 50 mm, which is four times the
    // upper tolerance of 0.1 mm.
    EXPECT_DOUBLE_EQ(axis.min, 49.6);
    EXPECT_DOUBLE_EQ(axis.max, 50.4);
    auto value = hp.stripData(pPA, PA_STRIPCHART, 2);
    // The history holds 100 samples with the newest at index 99. Trace 2 carries the measured
    // value in millimetres and trace 7 carries Bval in pixels.
    ASSERT_EQ(value.size(), 100u);
    EXPECT_DOUBLE_EQ(value[98], 0.0);  // fresh history is flat at 0
    EXPECT_DOUBLE_EQ(value[99], 50.3);
    EXPECT_DOUBLE_EQ(hp.stripData(pPA, PA_STRIPCHART, 7)[99], 2100);

    SetCtrlVal(pPA, PA_TOGGBTNZOOM, 0);
    // This adds a second sample, so the first one moves from index 99 to 98. The axis returns to
    // the range of the mode, 50 to 61.
    PlotRAWGraph(SampleOfRecords());
    axis = hp.axis(pPA, PA_STRIPCHART, VAL_LEFT_YAXIS);
    EXPECT_DOUBLE_EQ(axis.min, 50);
    EXPECT_DOUBLE_EQ(axis.max, 61);
    value = hp.stripData(pPA, PA_STRIPCHART, 2);
    ASSERT_EQ(value.size(), 100u);  // the whole history once, not appended twice
    EXPECT_DOUBLE_EQ(value[98], 50.3);
}

TEST_F(DisplayDrawing, TrendPlotsNegativeMinimumOnTraceThree) {
    parameter.PARA0.EvalMode = 1;
    parameter.PARA0.MeasurementMode = 1;
    parameter.PARA0.umSetpoint = 500;
    parameter.PARA0.AnalogOutMode = 3;
    SelectModeRanges(1);
    umValue = 200;
    umMin = -1200;
    PlotRAWGraph(SampleOfRecords());
    // umMin is signed, so -1200 must arrive as -1.2 and not as a large positive number. Trace 2
    // still shows the current value next to it.
    EXPECT_DOUBLE_EQ(hp.stripData(pPA, PA_STRIPCHART, 3).back(), -1.2);
    EXPECT_DOUBLE_EQ(hp.stripData(pPA, PA_STRIPCHART, 2).back(), 0.2);
}

TEST_F(DisplayDrawing, PixelViewSwitchesZoomOffAndBackShowsUnzoomedRange) {
    zoom_flag = 1;
    SetCtrlVal(pPA, PA_TOGGBTNZOOM, 1);
    SetCtrlVal(pPA, PA_RINGGTYPE, 0);
    CC_RINGgtype(pPA, PA_RINGGTYPE, EVENT_VAL_CHANGED, nullptr, 0, 0);
    // Switching to pixels releases the zoom button but leaves zoom_flag at 1, so button and flag
    // can disagree and the chart must not take one for the other.
    EXPECT_EQ(hp.value(pPA, PA_TOGGBTNZOOM), 0);
    EXPECT_EQ(zoom_flag, 1);
    EXPECT_FALSE(hp.trace(pPA, PA_STRIPCHART, 1).visible);
    EXPECT_TRUE(hp.trace(pPA, PA_STRIPCHART, 6).visible);
    EXPECT_EQ(hp.attrText(pPA, PA_STRIPCHART, ATTR_YNAME), "Meas.-Value / [pixel]");
    EXPECT_DOUBLE_EQ(hp.axis(pPA, PA_STRIPCHART, VAL_LEFT_YAXIS).max, 4096);

    SetCtrlVal(pPA, PA_RINGGTYPE, 1);
    CC_RINGgtype(pPA, PA_RINGGTYPE, EVENT_VAL_CHANGED, nullptr, 0, 0);
    EXPECT_TRUE(hp.trace(pPA, PA_STRIPCHART, 5).visible);
    EXPECT_FALSE(hp.trace(pPA, PA_STRIPCHART, 7).visible);
    EXPECT_EQ(hp.attrText(pPA, PA_STRIPCHART, ATTR_YNAME), "Meas.-Value / [mm]");
    EXPECT_EQ(hp.attr(pPA, PA_STRIPCHART, ATTR_YPRECISION), YPRECISION);

    // SelectModeRanges sets the YAXISMIN and YAXISMAX that the chart uses. The button is still off
    // after the return to millimetres, so the full range is drawn although zoom_flag is 1.
    SelectModeRanges(1);
    PlotRAWGraph(SampleOfRecords());
    EXPECT_DOUBLE_EQ(hp.axis(pPA, PA_STRIPCHART, VAL_LEFT_YAXIS).min, YAXISMIN);
    EXPECT_DOUBLE_EQ(hp.axis(pPA, PA_STRIPCHART, VAL_LEFT_YAXIS).max, YAXISMAX);
}

TEST_F(DisplayDrawing, ZoomToggleKeepsBothFacesInStep) {
    // The handler reads the toggle that was operated, stores its state in zoom_flag and copies it
    // to the toggle on the other face. Both directions are tried, with tsd_flag matching the face
    // in use.
    tsd_flag = 1;
    SetCtrlVal(pTGraph, TGRAPH_TOGGBTNZOOM, 1);
    CC_TOGGBTNZoom(pTGraph, TGRAPH_TOGGBTNZOOM, EVENT_VAL_CHANGED, nullptr, 0, 0);
    EXPECT_EQ(zoom_flag, 1);
    EXPECT_EQ(hp.value(pPA, PA_TOGGBTNZOOM), 1);

    tsd_flag = 0;
    SetCtrlVal(pPA, PA_TOGGBTNZOOM, 0);
    CC_TOGGBTNZoom(pPA, PA_TOGGBTNZOOM, EVENT_VAL_CHANGED, nullptr, 0, 0);
    EXPECT_EQ(zoom_flag, 0);
    EXPECT_EQ(hp.value(pTGraph, TGRAPH_TOGGBTNZOOM), 0);
}

}  // namespace

// The graph-type selectors and the threshold sliders act on the charts of the panel they
// sit on, whichever face the station counts as active.
TEST_F(DisplayDrawing, SelectorsAndSlidersDrawOnTheirOwnPanel) {
    // tsd_flag is still 0 here, so the desktop counts as active while the touch selector is used;
    // the chart to change is the one on pTGraph. The second half reverses the roles.
    SetCtrlVal(pTGraph, TGRAPH_RINGGTYPE, 0);
    CC_RINGgtype(pTGraph, TGRAPH_RINGGTYPE, EVENT_VAL_CHANGED, nullptr, 0, 0);
    EXPECT_EQ(hp.attrText(pTGraph, TGRAPH_STRIPCHART, ATTR_YNAME), "Meas.-Value / [pixel]");
    EXPECT_NE(hp.attrText(pPA, PA_STRIPCHART, ATTR_YNAME), "Meas.-Value / [pixel]");

    tsd_flag = 1;
    SetCtrlVal(pPA, PA_RINGGTYPE, 0);
    CC_RINGgtype(pPA, PA_RINGGTYPE, EVENT_VAL_CHANGED, nullptr, 0, 0);
    EXPECT_EQ(hp.attrText(pPA, PA_STRIPCHART, ATTR_YNAME), "Meas.-Value / [pixel]");
    SetCtrlVal(pPara2, PARA2_SLIDEVIDEOTHD_B, 40);
    CC_SLIDEVideoTHD_B(pPara2, PARA2_SLIDEVIDEOTHD_B, EVENT_VAL_CHANGED, nullptr, 0, 0);
    EXPECT_EQ(hp.plots(pPA, PA_GRAPHVIDEOSLAVE).size(), 2u);
    EXPECT_TRUE(hp.plots(pTVideo, TVIDEO_GRAPHVIDEOSLAVE).empty());
}
