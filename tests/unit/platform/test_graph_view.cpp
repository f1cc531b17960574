// The held view of a graph: what wheel, box, pinch and drag do to the ranges shown.
#include <gtest/gtest.h>

#include <limits>

#include "platform/graph_model.h"

using namespace kvex;

namespace {

void ExpectView(const GraphView& v, double x0, double x1, double y0, double y1) {
    EXPECT_DOUBLE_EQ(v.x0, x0);
    EXPECT_DOUBLE_EQ(v.x1, x1);
    EXPECT_DOUBLE_EQ(v.y0, y0);
    EXPECT_DOUBLE_EQ(v.y1, y1);
}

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
    ASSERT_TRUE(g.zoomAt(0.5, 80, 45));
    ExpectView(g.view(), 40, 90, 42.5, 52.5);
    ASSERT_TRUE(g.zoomAt(2.0, 80, 45));  // and back out
    ExpectView(g.view(), 0, 100, 40, 60);
}

TEST(GraphView, BoxZoomTakesCornersInEitherOrderAndPanShiftsBothRanges) {
    GraphModel g;
    g.freeze({0, 100, 40, 60});
    ASSERT_TRUE(g.zoomTo(70, 51, 30, 49));
    ExpectView(g.view(), 30, 70, 49, 51);
    ASSERT_TRUE(g.pan(-10, 0.5));
    ExpectView(g.view(), 20, 60, 49.5, 51.5);
}

TEST(GraphView, ViewsWithoutAreaOrNotFiniteAreRefusedAndLeaveTheViewAlone) {
    using Limits = std::numeric_limits<double>;
    struct Case {
        const char* what;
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
        g.freeze({0, 100, 40, 60});
        EXPECT_FALSE(c.op(g)) << c.what;
        ExpectView(g.view(), 0, 100, 40, 60);
    }
}

TEST(GraphView, ASecondFreezeKeepsTheZoomAndAThawForgetsIt) {
    GraphModel g;
    g.freeze({0, 100, 40, 60});
    g.zoomTo(10, 45, 20, 50);
    g.freeze({0, 100, 40, 60});
    ExpectView(g.view(), 10, 20, 45, 50);
    g.thaw();
    g.freeze({0, 100, 0, 10});
    ExpectView(g.view(), 0, 100, 0, 10);
}

}  // namespace
