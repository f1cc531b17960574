// The held view of a graph: what wheel, box, pinch and drag do to the ranges shown.
#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "platform/graph_model.h"

using namespace kvex;

namespace {

// Compares exactly (to within 4 units in the last place), so the test numbers are picked to come
// out clean in binary. The order is x range, then y range, the same order freeze takes.
void ExpectView(const GraphView& v, double x0, double x1, double y0, double y1) {
    EXPECT_DOUBLE_EQ(v.x0, x0);
    EXPECT_DOUBLE_EQ(v.x1, x1);
    EXPECT_DOUBLE_EQ(v.y0, y0);
    EXPECT_DOUBLE_EQ(v.y1, y1);
}

// Without a held view, each of the three operations returns false; after thaw, pan is refused
// again.
TEST(GraphView, ZoomAndPanNeedAFrozenPicture) {
    GraphModel g;
    EXPECT_FALSE(g.frozen());
    EXPECT_FALSE(g.zoomAt(0.5, 1, 1));
    EXPECT_FALSE(g.zoomTo(0, 0, 1, 1));
    EXPECT_FALSE(g.pan(1, 1));
    g.freeze({0, 100, 49.0, 51.0});
    EXPECT_TRUE(g.frozen());
    ExpectView(g.view(), 0, 100, 49.0, 51.0);
    g.thaw();
    EXPECT_FALSE(g.frozen());
    EXPECT_FALSE(g.pan(1, 1));
}

TEST(GraphView, WheelZoomKeepsThePointUnderThePointer) {
    GraphModel g;
    g.freeze({0, 100, 40, 60});
    // Each edge moves to pointer + (edge - pointer) * factor. With 0.5 at (80, 45), the left edge
    // 0 becomes 80 - 80 * 0.5 = 40, the right edge 100 becomes 80 + 20 * 0.5 = 90, and y 40..60
    // becomes 42.5..52.5.
    ASSERT_TRUE(g.zoomAt(0.5, 80, 45));
    ExpectView(g.view(), 40, 90, 42.5, 52.5);
    ASSERT_TRUE(g.zoomAt(2.0, 80, 45));  // and back out
    ExpectView(g.view(), 0, 100, 40, 60);
}

TEST(GraphView, BoxZoomTakesCornersInEitherOrderAndPanShiftsBothRanges) {
    GraphModel g;
    g.freeze({0, 100, 40, 60});
    // Arguments run x, y, x, y, so the corners are (70, 51) and (30, 49); the view must still come
    // out with its lower bounds first.
    ASSERT_TRUE(g.zoomTo(70, 51, 30, 49));
    ExpectView(g.view(), 30, 70, 49, 51);
    ASSERT_TRUE(g.pan(-10, 0.5));
    ExpectView(g.view(), 20, 60, 49.5, 51.5);
}

TEST(GraphView, ViewsWithoutAreaOrNotFiniteAreRefusedAndLeaveTheViewAlone) {
    using Limits = std::numeric_limits<double>;
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; Limits is a
        // type, so they can name it freely.
        bool (*op)(GraphModel&);
    } cases[] = {
        {"box of a line", [](GraphModel& g) { return g.zoomTo(10, 50, 10, 55); }},
        {"box of a point", [](GraphModel& g) { return g.zoomTo(10, 50, 10, 50); }},
        {"zero factor", [](GraphModel& g) { return g.zoomAt(0.0, 5, 50); }},
        {"negative factor", [](GraphModel& g) { return g.zoomAt(-1.0, 5, 50); }},
        {"tiny factor", [](GraphModel& g) { return g.zoomAt(1e-15, 5, 50); }},
        {"infinite pan", [](GraphModel& g) { return g.pan(Limits::infinity(), 0); }},
        {"NaN box", [](GraphModel& g) { return g.zoomTo(Limits::quiet_NaN(), 0, 1, 1); }},
    };
    for (const Case& c : cases) {
        GraphModel g;
        // A fresh, frozen model per case means a refusal comes from the arguments and not from a
        // missing freeze. The tiny factor is positive, yet it would shrink the width of 100 to
        // about 1e-13.
        g.freeze({0, 100, 40, 60});
        EXPECT_FALSE(c.op(g)) << c.what;
        ExpectView(g.view(), 0, 100, 40, 60);
    }
}

TEST(GraphView, ASecondFreezeKeepsTheZoomAndAThawForgetsIt) {
    GraphModel g;
    g.freeze({0, 100, 40, 60});
    g.zoomTo(10, 45, 20, 50);
    // The same full range arrives again while the view is held, and the zoomed 10..20 by 45..50
    // has to survive it.
    g.freeze({0, 100, 40, 60});
    ExpectView(g.view(), 10, 20, 45, 50);
    g.thaw();
    g.freeze({0, 100, 0, 10});
    ExpectView(g.view(), 0, 100, 0, 10);
}

// Scale marks at round values: 1, 2 or 5 times a power of ten, never more than asked for,
// with as many decimals as the step needs.
TEST(AxisTicks, MarksFallOnRoundValuesWithinTheRange) {
    struct Case {
        double lo, hi;
        int maxTicks;
        double first, step;
        int count, decimals;
    };
    // The expected steps equal the smallest 1-2-5 step not below width / (maxTicks - 1). For -5..5
    // with 5 marks that is 10 / 4 = 2.5, so 5 is chosen and gives three marks, although a step of
    // 2 would also fit.
    const Case cases[] = {
        {0, 100, 6, 0, 20, 6, 0},  // the trend's samples
        {0, 100, 11, 0, 10, 11, 0},
        {48.237, 61.037, 5, 50, 5, 3, 0},  // a millimetre axis that once read 48.237
        {48.237, 61.037, 9, 50, 2, 6, 0},
        {1129.0, 2472.0, 5, 1500, 500, 2, 0},  // a held, zoomed pixel view
        {1465.3, 2136.8, 6, 1600, 200, 3, 0},
        {0, 4096, 6, 0, 1000, 5, 0},     // the pixel view
        {1, 4096, 6, 1000, 1000, 4, 0},  // the video graph's x axis
        {54.1, 54.9, 5, 54.2, 0.2, 4, 1},
        {49.95, 50.15, 5, 49.95, 0.05, 5, 2},
        {-5.0, 5.0, 5, -5.0, 5.0, 3, 0},  // around zero, with no "-0"
        {-0.3, 0.3, 7, -0.3, 0.1, 7, 1},
        {0, 1, 2, 0, 1, 2, 0},
        {0, 10, 11, 0, 1, 11, 0},  // a step of exactly 1, 10 ticks of room
    };
    for (const Case& c : cases) {
        const AxisTicks t = NiceTicks(c.lo, c.hi, c.maxTicks);
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " max " << c.maxTicks);
        EXPECT_NEAR(t.first, c.first, 1e-9);
        EXPECT_NEAR(t.step, c.step, 1e-12);
        EXPECT_EQ(t.count, c.count);
        EXPECT_EQ(t.decimals, c.decimals);
        EXPECT_LE(t.count, c.maxTicks);
        // Marks may sit on the ends of the range, as with 49.95 and 50.15, so the bounds need
        // slack for rounding of steps like 0.05.
        for (int i = 0; i < t.count; ++i) {
            EXPECT_GE(t.at(i), c.lo - 1e-9);
            EXPECT_LE(t.at(i), c.hi + 1e-9);
        }
    }
}

TEST(AxisTicks, AnEmptyOrBrokenRangeHasNoMarks) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (auto [lo, hi] : {std::pair{5.0, 5.0}, {6.0, 5.0}, {nan, 1.0}, {0.0, inf}})
        EXPECT_EQ(NiceTicks(lo, hi, 6).count, 0) << lo << ".." << hi;
    // The range is fine here, but room for one mark leaves no interval to take a step from.
    EXPECT_EQ(NiceTicks(0, 10, 1).count, 0);
}

}  // namespace
