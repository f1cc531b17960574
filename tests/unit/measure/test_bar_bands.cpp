/*
 * Checks the arithmetic behind the bar graphs: cursor and edge bars, band correction, tolerance
 * widths and the complete tolerance-window plan. The small helpers are tested first, each with a
 * table of inputs and results. The plan tests then start from one common input, change a few
 * fields and compare the band and marker planned for master and slave. Everything is computed from
 * plain values, so no panel is needed and the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "measure/bar_bands.h"

using namespace kvex;

namespace {

// Length of the line in subpixels. Positions count from 1 to N, and several limits below lie at N
// or N - 1.
constexpr uint16_t N = 4096;

TEST(BarGraph, CursorIsClampedToOneToN) {
    struct Case {
        uint16_t pos, expect;
    } cases[] = {{0, 1}, {1, 1}, {2000, 2000}, {4096, 4096}, {4097, 4096}, {65535, 4096}};
    for (const Case& c : cases) EXPECT_EQ(ClampCursor(c.pos, N), c.expect) << c.pos;
}

TEST(BarGraph, EdgeBarIsUnclampedAndUsesIntegerHalving) {
    // Half of 30 is 15, so the bar runs from -5 to 25. A width of 31 also halves to 15 and gives
    // 85 to 115, and a width of 0 leaves the position itself.
    BarSpan b = EdgeBar(10, 30);
    EXPECT_EQ(b.x1, -5);
    EXPECT_EQ(b.x2, 25);
    b = EdgeBar(100, 31);
    EXPECT_EQ(b.x1, 85);
    EXPECT_EQ(b.x2, 115);
    b = EdgeBar(5000, 0);  // beyond the line: drawn where it is
    EXPECT_EQ(b.x1, 5000);
}

TEST(BarGraph, BandCorrectionTouchesOnlyNegativeLeftAndRightBeyondNMinusOne) {
    // A left end of 0 is not negative and stays 0, while -5 becomes 1. On the right N - 1 stays,
    // and N + 5 becomes N.
    struct Case {
        BarSpan in, out;
    } cases[] = {
        {{-5, N - 1}, {1, N - 1}},    {{-5, N + 5}, {1, N}}, {{0, N}, {0, N}},
        {{2100, 1850}, {2100, 1850}},  // mirrored band stays mirrored
        {{N + 10, -3}, {N + 10, -3}},  // only the two named bounds are corrected
    };
    for (const Case& c : cases) {
        BarSpan b = CorrectBand(c.in, N);
        EXPECT_EQ(b.x1, c.out.x1) << c.in.x1 << ".." << c.in.x2;
        EXPECT_EQ(b.x2, c.out.x2) << c.in.x1 << ".." << c.in.x2;
    }
}

TEST(BarGraph, DisplayedValueFollowsAnalogOutMode) {
    struct Case {
        uint16_t mode;
        int32_t expect;
    } cases[] = {{0, 100}, {1, 300}, {2, -200}, {3, 100}, {4, 100}, {99, 100}};
    // Modes 1 and 2 pick the second and third value. The others tried, 99 included, fall back to
    // the first.
    for (const Case& c : cases) EXPECT_EQ(DisplayedValue(c.mode, 100, 300, -200), c.expect);
}

TEST(BarGraph, ToleranceWidthsByModeAndHardwareMode) {
    // Widths are micrometres scaled to subpixels and cut off: 1000 * 4096 / 10000 = 409.6 gives
    // 409, and 500 gives 204. With range 40000 the lower one is 51.2, so 51. Hardware modes 1 and
    // 3 ignore the tolerances and take twice the potentiometer value.
    struct Case {
        uint16_t eval, hw, poti;
        uint16_t up, lo;
    } cases[] = {
        {1, 0, 0, 409, 204},  // umRange 10000 for both sides
        {2, 2, 0, 409, 204},
        {3, 0, 0, 204, 51},  // CENTER: up by umRangeA 20000, lo by umRangeB 40000
        {4, 0, 0, 204, 51},
        {1, 1, 1024, 2048, 2048},  // potentiometer, same on both sides
        {3, 3, 512, 1024, 1024},
    };
    for (const Case& c : cases) {
        TolWidthInput in;
        in.ccdvirtpixel = N;
        in.evalMode = c.eval;
        in.hardwareMode = c.hw;
        in.upperTol = 1000;
        in.lowerTol = 500;
        in.poti = c.poti;
        in.umRange = 10000;
        in.umRangeA = 20000;
        in.umRangeB = 20000 * 2;
        TolWidths w = ToleranceWidths(in);
        EXPECT_EQ(w.tolUp, c.up) << c.eval << "/" << c.hw;
        EXPECT_EQ(w.tolLo, c.lo) << c.eval << "/" << c.hw;
    }
}

// Common starting point with unequal tolerances, 150 up and 100 down, so that swapped sides show
// in the result. Both sides have an edge, and mvalue at N means no deviation.
TolWindowInput Window(uint16_t mode, uint16_t measMode = 0) {
    TolWindowInput in;
    in.evalMode = mode;
    in.measurementMode = measMode;
    in.ccdvirtpixel = N;
    in.teachPixA = 2000;
    in.teachPixB = 3000;
    in.tolUp = 150;
    in.tolLo = 100;
    in.posA = 1990;
    in.posB = 2990;
    in.edcntA = in.edcntB = 1;
    in.mvalue = N;
    return in;
}

void ExpectBand(const GraphPlan& g, int x1, int x2, const char* what) {
    // The assertion leaves only this helper: a missing band is reported once, its ends are not
    // compared, and the calling test goes on.
    ASSERT_TRUE(g.hasBand) << what;
    EXPECT_EQ(g.band.x1, x1) << what;
    EXPECT_EQ(g.band.x2, x2) << what;
}

void ExpectMarker(const Marker& m, MarkerAction a, double x, double y, const char* what) {
    EXPECT_EQ(m.action, a) << what;
    // Coordinates mean something only for a marker that is shown, so callers pass 0 for the other
    // actions.
    if (a == MarkerAction::Show) {
        EXPECT_DOUBLE_EQ(m.x, x) << what;
        EXPECT_DOUBLE_EQ(m.y, y) << what;
    }
}

TEST(TolWindow, MasterAndSlaveBandsAbsoluteAndMirroredRelative) {
    // Absolute: 2000 - 100 = 1900 to 2000 + 150 = 2150. Relative measurement turns the direction
    // round, 2000 + 100 to 2000 - 150, so the first end is the larger one and must stay so.
    TolWindowPlan p = PlanTOLWindow(Window(1, 0));
    ExpectBand(p.master, 1900, 2150, "master absolute");
    EXPECT_FALSE(p.slave.hasBand);
    ExpectMarker(p.master.marker, MarkerAction::Show, 2000, 0.25, "master marker");
    ExpectMarker(p.slave.marker, MarkerAction::Hide, 0, 0, "slave marker");

    p = PlanTOLWindow(Window(1, 1));
    ExpectBand(p.master, 2100, 1850, "master relative");

    p = PlanTOLWindow(Window(0, 0));
    ExpectBand(p.slave, 2900, 3150, "slave absolute");
    EXPECT_FALSE(p.master.hasBand);
    ExpectMarker(p.slave.marker, MarkerAction::Show, 3000, 0.25, "slave marker");
    ExpectMarker(p.master.marker, MarkerAction::Hide, 0, 0, "master marker");

    p = PlanTOLWindow(Window(0, 1));
    ExpectBand(p.slave, 3100, 2850, "slave relative");
}

TEST(TolWindow, WidthSplitsTheDifferenceOfSumsOverBothSides) {
    TolWindowInput in = Window(2);
    in.teachPixA = 1000;
    in.teachPixB = 1200;
    in.posA = 990;
    in.posB = 1180;
    in.tolUp = 20;
    in.tolLo = 10;
    TolWindowPlan p = PlanTOLWindow(in);
    // The teach positions add up to 2200 and the edges to 2170; half the difference is 15. Both
    // edges move by it, 990 to 1005 and 1180 to 1195. Each band reaches tolUp to the left of its
    // marker and tolLo to the right.
    EXPECT_EQ(p.widthShift, 15);
    ExpectMarker(p.master.marker, MarkerAction::Show, 1005, 0.25, "master");
    ExpectMarker(p.slave.marker, MarkerAction::Show, 1195, 0.25, "slave");
    ExpectBand(p.master, 985, 1015, "master band");
    ExpectBand(p.slave, 1175, 1205, "slave band");

    in.posA = 1001;  // (2200 - 2201) / 2 truncates toward zero
    in.posB = 1200;
    EXPECT_EQ(PlanTOLWindow(in).widthShift, 0);
}

TEST(TolWindow, WidthWithoutEdgesUsesTeachPositionsAndKeepsMarkers) {
    TolWindowInput in = Window(2);
    // One missing edge is enough, as the width needs both. The bands then lie round the teach
    // positions, 2000 - 150 to 2000 + 100.
    in.edcntB = 0;
    TolWindowPlan p = PlanTOLWindow(in);
    ExpectMarker(p.master.marker, MarkerAction::Unchanged, 0, 0, "master");
    ExpectMarker(p.slave.marker, MarkerAction::Unchanged, 0, 0, "slave");
    ExpectBand(p.master, 1850, 2100, "master band");
    ExpectBand(p.slave, 2850, 3100, "slave band");
}

TEST(TolWindow, CenterAndDiffShowTheSignedDeviationFromN) {
    // The marker shows the distance of mvalue from N, on the master for a larger value and on the
    // slave for a smaller one: 4000 gives 96 on the slave. At exactly N both are hidden. The plan
    // also returns mvalue after limiting.
    struct Case {
        uint16_t mode, m;
        MarkerAction master, slave;
        double x;
        uint16_t mAfter;
    } cases[] = {
        {3, 4096, MarkerAction::Hide, MarkerAction::Hide, 0, 4096},
        {3, 9000, MarkerAction::Show, MarkerAction::Hide, 4096, 8192},  // limited to 2N
        {4, 8191, MarkerAction::Show, MarkerAction::Hide, 4095, 8191},  // 2N - 1 not limited
        {4, 4100, MarkerAction::Show, MarkerAction::Hide, 4, 4100},
        {4, 4000, MarkerAction::Hide, MarkerAction::Show, 96, 4000},
        {3, 0, MarkerAction::Hide, MarkerAction::Show, 4096, 0},
    };
    for (const Case& c : cases) {
        TolWindowInput in = Window(c.mode);
        in.mvalue = c.m;
        in.tolUp = 5000;  // bands here are not corrected: 5000 stays beyond N
        in.tolLo = 7;
        TolWindowPlan p = PlanTOLWindow(in);
        ExpectMarker(p.master.marker, c.master, c.x, 0.75, "master");
        ExpectMarker(p.slave.marker, c.slave, c.x, 0.75, "slave");
        EXPECT_EQ(p.mvalue, c.mAfter) << c.m;
        ExpectBand(p.master, 1, 5000, "master band");
        ExpectBand(p.slave, 1, 7, "slave band");
    }
}

TEST(TolWindow, BandEndsAreCorrectedAtTheLineEnds) {
    struct Case {
        uint16_t tpa, up, lo;
        int x1, x2;
    } cases[] = {
        {50, 10, 55, 1, 60},                // left end -5 starts at 1
        {N - 100, 99, 10, N - 110, N - 1},  // right end N - 1 stays
        {N - 100, 105, 10, N - 110, N},     // N + 5 becomes N
    };
    // Band ends come from the teach position before correction: 50 - 55 = -5 and 50 + 10 = 60.
    for (const Case& c : cases) {
        TolWindowInput in = Window(1, 0);
        in.teachPixA = c.tpa;
        in.tolUp = c.up;
        in.tolLo = c.lo;
        ExpectBand(PlanTOLWindow(in).master, c.x1, c.x2, "band");
    }
}

TEST(TolWindow, UnknownModeDrawsNothingAndKeepsMarkers) {
    // Mode 6 lies outside the modes 0 to 4 used above. Markers stay unchanged instead of being
    // hidden, so the graph keeps its last state.
    TolWindowPlan p = PlanTOLWindow(Window(6));
    EXPECT_FALSE(p.master.hasBand);
    EXPECT_FALSE(p.slave.hasBand);
    EXPECT_EQ(p.master.marker.action, MarkerAction::Unchanged);
    EXPECT_EQ(p.slave.marker.action, MarkerAction::Unchanged);
}

}  // namespace
