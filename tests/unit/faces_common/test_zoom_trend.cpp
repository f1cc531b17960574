#include <gtest/gtest.h>

#include <cstdint>

#include "faces/common/trend_graph.h"
#include "measure/zoom_band.h"

using namespace kvex;

namespace {

TEST(ZoomBand, BandAroundTheReferenceWidensWithTheValue) {
    struct Case {
        int32_t up, lo, v;  // thresholds around R = 50000
        double bottomMm, topMm;
    } cases[] = {
        {50100, 49950, 50150, 49.8, 50.2},  // t = du = 100, inside 2t
        {50100, 49950, 50200, 49.8, 50.2},  // on R + 2t still inside
        {50100, 49950, 50300, 49.6, 50.4},  // beyond 2t
        {50100, 49950, 50400, 49.6, 50.4},  // on R + 4t: no widening
        {50050, 49900, 50500, 49.6, 50.5},  // t = dl = 100, beyond 4t
        {50050, 49900, 49450, 49.5, 50.4},
        {50100, 49900, 50450, 49.6, 50.5},  // equal tolerances
        // t = du: a value beyond 4t widens that side by one more t, as with dl.
        {50100, 49950, 50450, 49.6, 50.5},
        {50100, 49950, 49550, 49.5, 50.4},
    };
    for (const Case& c : cases) {
        ZoomBand b = ComputeZoomBand(50000, c.up, c.lo, c.v);
        EXPECT_DOUBLE_EQ(b.bottomUm / 1000.0, c.bottomMm) << c.up << "/" << c.lo << " v " << c.v;
        EXPECT_DOUBLE_EQ(b.topUm / 1000.0, c.topMm) << c.up << "/" << c.lo << " v " << c.v;
    }
}

TEST(ZoomBand, NegativeValueAroundSmallSetpointGoesBelowZero) {
    ZoomBand b = ComputeZoomBand(1000, 1500, 500, -1500);
    EXPECT_EQ(b.bottomUm, -1500);
    EXPECT_EQ(b.topUm, 3000);
}

TEST(ZoomBand, ExtremeThresholdsDoNotOverflow) {
    ZoomBand b = ComputeZoomBand(0, 2147483647, 0, 0);
    EXPECT_EQ(b.topUm, 2LL * 2147483647);
    EXPECT_LT(b.bottomUm, 0);
}

TEST(Trend, ChosenExtremeByAnalogOutMode) {
    struct Case {
        uint16_t mode;
        int32_t expect;
    } cases[] = {{0, 10}, {1, 30}, {2, -20}, {3, -20}, {4, 10}, {200, 10}};
    for (const Case& c : cases) EXPECT_EQ(ChosenExtreme(c.mode, 10, 30, -20), c.expect) << c.mode;
}

TEST(Trend, SampleHoldsMillimetresSignedAndPixelsUnchanged) {
    TrendSample s = MakeTrendSample(1000, -1500, -2500, 1200, 800, 2048, 4096);
    const double expect[kTrendTraces] = {1.0, -1.5, -2.5, 1.2, 0.8, 2048.0, 4096.0};
    for (int i = 0; i < kTrendTraces; ++i) EXPECT_DOUBLE_EQ(s.v[i], expect[i]) << i;
}

TEST(Trend, AppendDropsTheOldestSampleAndKeepsTraceOrder) {
    ClearTrendHistory();
    for (double v : arrayNORM) ASSERT_EQ(v, 0.0);  // fresh chart starts flat at 0

    for (int k = 1; k <= 102; ++k) {
        TrendSample s;
        for (int i = 0; i < kTrendTraces; ++i) s.v[i] = k * 10 + i;
        AppendTrendSample(arrayNORM, s);
        if (k == 3) {
            // Three samples in: the rest of the history is still zero.
            EXPECT_EQ(arrayNORM[kTrendValues - 3 * kTrendTraces - 1], 0.0);
            EXPECT_EQ(arrayNORM[kTrendValues - 3 * kTrendTraces], 10.0);
        }
    }
    // The oldest kept sample is number 3, the newest 102.
    for (int i = 0; i < kTrendTraces; ++i) {
        EXPECT_EQ(arrayNORM[i], 30.0 + i);
        EXPECT_EQ(arrayNORM[kTrendValues - kTrendTraces + i], 1020.0 + i);
    }
    ClearTrendHistory();
}

TEST(Trend, YAxisByGraphTypeAndZoom) {
    // Reference 50000, thresholds +100/-50, value 50300.
    TrendAxis a = TrendYAxis(0, true, 4096, 49, 61, 50000, 50100, 49950, 50300);
    EXPECT_TRUE(a.pixelView);
    EXPECT_DOUBLE_EQ(a.min, 0.0);
    EXPECT_DOUBLE_EQ(a.max, 4096.0);

    a = TrendYAxis(1, false, 4096, 49, 61, 50000, 50100, 49950, 50300);
    EXPECT_FALSE(a.pixelView);
    EXPECT_DOUBLE_EQ(a.min, 49.0);
    EXPECT_DOUBLE_EQ(a.max, 61.0);

    a = TrendYAxis(1, true, 4096, 49, 61, 50000, 50100, 49950, 50300);
    EXPECT_DOUBLE_EQ(a.min, 49.6);
    EXPECT_DOUBLE_EQ(a.max, 50.4);
}

// A panel fill (every GET, answered or not) keeps the trend's y range the operator looks
// at; it scales the axis only when the axis is not yet in the unit of the view.
TEST(TrendAxis, AFillKeepsTheRangeUnlessTheUnitChanges) {
    struct Case {
        TrendAxisUnit shown;
        bool mmView;
        TrendFillAxis action;
    };
    const Case cases[] = {
        {TrendAxisUnit::None, true, TrendFillAxis::SetMm},  // the first fill
        {TrendAxisUnit::None, false, TrendFillAxis::SetPixel},
        {TrendAxisUnit::Mm, true, TrendFillAxis::Keep},
        {TrendAxisUnit::Pixel, false, TrendFillAxis::Keep},  // no 0..61 "pixels" after a GET
        {TrendAxisUnit::Pixel, true, TrendFillAxis::SetMm},  // the view was switched to mm
        {TrendAxisUnit::Mm, false, TrendFillAxis::SetPixel},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillAxisAction(c.shown, c.mmView), c.action)
            << static_cast<int>(c.shown) << " " << c.mmView;
}

}  // namespace
