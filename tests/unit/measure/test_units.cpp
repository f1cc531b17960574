/*
 * Checks the conversions between micrometres, millimetres, pixels and counts, and the tolerance
 * verdict. The functions are called on plain numbers and share no state, so the cases can run in
 * any order; most of them pin down truncation, saturation and signedness at the edges.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "measure/units.h"

using namespace kvex;

namespace {

TEST(Units, EnteredMillimetresTruncateTowardZeroIntoMicrometres) {
    struct Case {
        double mm;
        uint32_t um;
    } cases[] = {
        {0.0005, 0},
        {12.5, 12500},
        {1.2345, 1234},
        {12.3456, 12345},
        {0.001, 1},
        {0.0, 0},
        {50.0, 50000},
        // An entry below zero or beyond 32 bits saturates instead of wrapping.
        {-1.0, 0},
        {5.0e6, 4294967295u},
    };
    for (const Case& c : cases) EXPECT_EQ(MmToUm(c.mm), c.um) << c.mm;
}

// The same 32 bits read two ways: UmToMm() keeps the sign, while StoredUmToMm() takes -1 as
// 4294967295 µm.
TEST(Units, MeasuredValuesAreSignedWhileStoredFieldsShowUnsigned) {
    EXPECT_DOUBLE_EQ(UmToMm(-1500), -1.5);
    EXPECT_DOUBLE_EQ(UmToMm(50150), 50.15);
    EXPECT_DOUBLE_EQ(StoredUmToMm(12345), 12.345);
    EXPECT_DOUBLE_EQ(StoredUmToMm(-1), 4294967.295);
}

// The width is n * tol / range, cut to 16 bits by saturation: 4096 * 1000000 / 10 is 409600000 and
// gives 65535.
TEST(Units, ToleranceWidthInPixels) {
    struct Case {
        uint16_t n;
        uint32_t tol;
        int32_t range;
        uint16_t px;
    } cases[] = {
        {4096, 1000, 10000, 409},  // 409.6 truncated
        {4096, 1000, 20000, 204},   {4096, 10000, 10000, 4096},
        {4096, 100, 0, 0},        // zero range gives no band
        {4096, 1000, -10000, 0},  // inconsistent range saturates at 0
        {4096, 1000000, 10, 65535},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TolToPixels(c.n, c.tol, c.range), c.px) << c.tol << "/" << c.range;
}

TEST(Units, PotentiometerWidthAndVideoThresholdCounts) {
    // Full scale of the potentiometer is 2048, so 1024 covers half of the 4096 pixels.
    EXPECT_EQ(PotiToPixels(4096, 1024), 2048);
    EXPECT_EQ(PotiToPixels(4096, 2048), 4096);
    EXPECT_EQ(PotiToPixels(4096, 1), 2);
    EXPECT_EQ(PotiToPixels(1024, 3), 1);  // 1.5 truncated

    EXPECT_EQ(VideoThresholdCounts(50, 256), 128);
    EXPECT_EQ(VideoThresholdCounts(33, 256), 84);
    EXPECT_EQ(VideoThresholdCounts(0, 256), 0);
    EXPECT_EQ(VideoThresholdCounts(100, 1024), 1024);
    // Percentages above 100 are not capped: 255 * 1024 / 100 = 2611.2, truncated.
    EXPECT_EQ(VideoThresholdCounts(255, 1024), 2611);
}

TEST(Units, ToleranceSourceAndClassification) {
    for (uint16_t hw = 0; hw < 6; ++hw)
        EXPECT_EQ(TolerancesFromParameters(hw), hw == 0 || hw == 2) << hw;

    // The arguments are value, upper, lower. Both limits count as inside, matching the verdict
    // column of TrendCsv().
    EXPECT_FALSE(IsOutOfTolerance(51000, 51000, 49000));  // on the upper threshold
    EXPECT_FALSE(IsOutOfTolerance(49000, 51000, 49000));  // on the lower threshold
    EXPECT_TRUE(IsOutOfTolerance(51001, 51000, 49000));
    EXPECT_TRUE(IsOutOfTolerance(48999, 51000, 49000));
    EXPECT_FALSE(IsOutOfTolerance(-5, 0, -10));
}

}  // namespace
