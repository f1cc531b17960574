// What the touch pages show for one reply, drawn straight from the records.
#include <gtest/gtest.h>

#include "faces/common/evaluation.h"
#include "faces/common/trend_graph.h"
#include "link/measurement.h"
#include "measure/thresholds.h"
#include "touch_fixture.h"

using namespace kvex;

namespace {

// Draws a made-up reply on the touch pages without going over the wire. Reply() fills the global
// records and renews the thresholds; a test then calls a drawing function and reads the controls
// back, on hidden pages too. Which controls change depends on the page that is open, so a test
// presses its page toggle before drawing.
class TouchDisplays : public TouchStation {
protected:
    void Reply(int32_t value) {
        parameter.PARA0.EvalMode = 1;
        parameter.PARA0.AnalogOutMode = 0;
        parameter.PARA0.umSetpoint = 50000;
        // Comes after the setpoint is stored, because the window is worked out from the records.
        CalcUMThresholds(parameter.PARA0.EvalMode);
        umValue = value;
        umValA = value;
        umValB = 40000;
        Aval = 1000;
        Bval = 2000;
        Mvalue = 1000;
    }
    // Packs three lamps of 0 or 1 into one number: 100 is below alone, 10 inside alone, 1 above
    // alone. One comparison thus also proves that the other two are off.
    int Lamps(int panel, int below, int inside, int above) const {
        return Int(panel, below) * 100 + Int(panel, inside) * 10 + Int(panel, above);
    }
};

TEST_F(TouchDisplays, NumericPageTakesTheValuesAndItsLampsWhileTheGraphLampsKeepTheirState) {
    Reply(umupTHD + 5);  // above the window
    // Set against the value, which is above the window. If drawing touched this page, the 10
    // expected below would turn into 1.
    SetCtrlVal(pTGraph, TGRAPH_LEDINSIDE, 1);
    PlotTSD_VIDEOBarGraph();
    EXPECT_DOUBLE_EQ(Value(pTNum, TNUM_TEXTMEASVALUE), umValue / 1000.0);
    EXPECT_DOUBLE_EQ(Value(pTNum, TNUM_NDISPMMSETPOINT), 50.0);
    EXPECT_EQ(Lamps(pTNum, TNUM_LEDBELOW, TNUM_LEDINSIDE, TNUM_LEDABOVE), 1);
    EXPECT_EQ(Lamps(pTGraph, TGRAPH_LEDBELOW, TGRAPH_LEDINSIDE, TGRAPH_LEDABOVE), 10);
    for (auto [p, c] : {std::pair{pTNum, TNUM_TEXTMEASVALUE},
                        {pTMval, TMVAL_NUMVALUE},
                        {pTMval, TMVAL_NUMMVALUE},
                        {pTRec, TREC_NUMVALUE}})
        EXPECT_EQ(static_cast<int>(hp.attr(p, c, ATTR_TEXT_BGCOLOR)), kTouchAlarm);
    // The bar graphs move with every page.
    EXPECT_DOUBLE_EQ(hp.cursor(pTSD, TSD_GRAPH_A, 1).x, 1000);
}

TEST_F(TouchDisplays, ParameterPageKeepsTheStripAndGraphPageCurrentWithItsLamps) {
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_PARA1));
    Reply(umloTHD - 5);  // below
    // Read before drawing, because this page is not open and must keep its old value.
    const double numBefore = Value(pTNum, TNUM_TEXTMEASVALUE);
    PlotTSD_VIDEOBarGraph();
    EXPECT_DOUBLE_EQ(Value(pTMval, TMVAL_NUMVALUE), umValue / 1000.0);
    EXPECT_DOUBLE_EQ(Value(pTMval, TMVAL_NUMVALB), 40.0);
    EXPECT_EQ(Int(pTMval, TMVAL_NUMBVAL), 2000);
    EXPECT_DOUBLE_EQ(Value(pTGraph, TGRAPH_NUMSETPOINT), 50.0);
    EXPECT_EQ(Value(pTNum, TNUM_TEXTMEASVALUE), numBefore);
    EXPECT_EQ(Lamps(pTGraph, TGRAPH_LEDBELOW, TGRAPH_LEDINSIDE, TGRAPH_LEDABOVE), 100);
}

TEST_F(TouchDisplays, RecorderPageShowsOnlyItsValue) {
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_RECORDER));
    Reply(0);
    // Set after Reply() so that umTeach is read once the thresholds are renewed; an argument would
    // be read before the call.
    umValue = umTeach;  // inside the window
    const double stripBefore = Value(pTMval, TMVAL_NUMVALUE);
    PlotTSD_VIDEOBarGraph();
    EXPECT_DOUBLE_EQ(Value(pTRec, TREC_NUMVALUE), umTeach / 1000.0);
    EXPECT_EQ(Value(pTMval, TMVAL_NUMVALUE), stripBefore);
    EXPECT_EQ(static_cast<int>(hp.attr(pTRec, TREC_NUMVALUE, ATTR_TEXT_BGCOLOR)), kTouchInside);
}

TEST_F(TouchDisplays, RecorderChartStartsFlatAndPlotsTheMinimumInAnalogMode2) {
    Reply(50000);
    // In this mode the plot replaces umValue with umMin: 50000 becomes 48000 and is drawn as 48.0
    // mm.
    parameter.PARA0.AnalogOutMode = 2;
    umMin = 48000;
    umMax = 52000;
    PlotTSD_RECGraph(SampleOfRecords());
    EXPECT_EQ(umValue, 48000);
    const std::vector<double> value = hp.stripData(pTRec, TREC_STRIPCHART, 2);
    // The chart holds 100 points per trace, the newest at the back.
    ASSERT_EQ(value.size(), 100u);
    EXPECT_DOUBLE_EQ(value.back(), 48.0);
    EXPECT_DOUBLE_EQ(value.front(), 0.0);  // the history before the first sample
    EXPECT_DOUBLE_EQ(hp.stripData(pTRec, TREC_STRIPCHART, 3).back(), umupTHD / 1000.0);
    EXPECT_EQ(static_cast<int>(hp.attr(pTRec, TREC_NUMVALUE, ATTR_TEXT_BGCOLOR)),
              umMin < umloTHD ? kTouchAlarm : kTouchInside);
    EXPECT_EQ(hp.attrText(pTRec, TREC_STRIPCHART, ATTR_YNAME), "Meas.-Value / [mm]");
}

TEST_F(TouchDisplays, TouchTrendContinuesTheDesktopHistory) {
    Reply(50000);
    ClearTrendHistory();
    // The history stores kTrendTraces values per sample, so the last sample starts at kTrendValues
    // - kTrendTraces, and + 1 is its second trace. Plotting one more sample moves 7.5 to the last
    // place but one.
    arrayNORM[kTrendValues - kTrendTraces + 1] = 7.5;  // a desktop sample before
    PlotTSD_RAWGraph(SampleOfRecords());
    const std::vector<double> trace = hp.stripData(pTGraph, TGRAPH_STRIPCHART, 2);
    ASSERT_GE(trace.size(), 2u);
    EXPECT_DOUBLE_EQ(trace[trace.size() - 2], 7.5);
    EXPECT_DOUBLE_EQ(trace.back(), 50.0);
}

}  // namespace
