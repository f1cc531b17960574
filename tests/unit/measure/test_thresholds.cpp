/*
 * Checks how a measurement setup becomes a tolerance window and a plot axis. Base() fills one
 * input, each test changes the few fields it is about, and ComputeThresholds() returns the
 * reference, both thresholds and the axis ends. That same result feeds WindowInForceText() and
 * EntriesNotInForce(), so the wording and the unused fields are checked against the window really
 * computed. RangesOfMode() is tested apart, on plain numbers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "measure/thresholds.h"

using namespace kvex;

namespace {

// Master: OA 50000, RA 10000, TA 53000 -> dA- 3000, dA+ 7000.
// Slave:  OB 40000, RB 20000, TB 46000 -> dB- 6000, dB+ 14000.
ThresholdInput Base(uint16_t mode, uint16_t measMode) {
    // Lengths are in micrometres. The upper and lower tolerances differ, so swapping them fails a
    // test. poti is left unset: a test that picks a hardware mode reading it must set it.
    ThresholdInput in;
    in.evalMode = mode;
    in.measurementMode = measMode;
    in.hardwareMode = 0;
    in.upperTol = 150;
    in.lowerTol = 100;
    in.setpoint = 30000;
    in.teachA = 53000;
    in.teachB = 46000;
    in.rangeA = 10000;
    in.offsetA = 50000;
    in.rangeB = 20000;
    in.offsetB = 40000;
    in.umRange = 10000;
    return in;
}

// The upper axis end carries an extra 1000 µm before the division by 1000. Relative modes mirror
// the teach distances: SLAVE gives (30000 + 6000 + 1000) / 1000 = 37 and (30000 - 14000) / 1000 =
// 16. WIDTH adds dA- and dB- above the setpoint, 30000 + 3000 + 6000 + 1000 = 40000, while CENTER
// and DIFF pair dA- with dB+, 30000 + 3000 + 14000 + 1000 = 48000.
TEST(Thresholds, ReferenceAndAxisRangeForEveryModeRow) {
    struct Case {
        // teach is in micrometres, the axis ends in millimetres, upper end first.
        uint16_t mode, measMode;
        int32_t teach, ymax, ymin;
    } cases[] = {
        {0, 1, 30000, 37, 16},                         // SLAVE relative
        {0, 0, 46000, 61, 40},                         // SLAVE absolute
        {1, 1, 30000, 34, 23},                         // MASTER relative
        {1, 0, 53000, 61, 50},                         // MASTER absolute
        {2, 1, 30000, 40, 9},                          // WIDTH: setpoint in both measurement modes
        {2, 0, 30000, 40, 9},  {3, 1, 30000, 48, 17},  // CENTER: setpoint in both
        {3, 0, 30000, 48, 17}, {4, 1, 30000, 48, 17},  // DIFF relative
        {4, 0, 0, 18, 0},       // DIFF absolute: reference 0, lower end -13 raised to 0
        {7, 1, 30000, 36, 25},  // unknown mode: half the master range around S
        {7, 0, 53000, 61, 50}, {1, 5, 53000, 61, 50},  // measurement mode other than 1 is absolute
    };
    for (const Case& c : cases) {
        ThresholdResult r = ComputeThresholds(Base(c.mode, c.measMode));
        EXPECT_EQ(r.umTeach, c.teach) << "mode " << c.mode << "/" << c.measMode;
        EXPECT_EQ(r.yAxisMax, c.ymax) << "mode " << c.mode << "/" << c.measMode;
        EXPECT_EQ(r.yAxisMin, c.ymin) << "mode " << c.mode << "/" << c.measMode;
        // Hardware mode 0 applies the entered tolerances around the reference, even in the row
        // whose lower axis end is raised to 0.
        EXPECT_EQ(r.umupTHD, c.teach + 150);
        EXPECT_EQ(r.umloTHD, c.teach - 100);
    }
}

TEST(Thresholds, MasterAbsoluteAxisRunsToTheNextWholeMillimetre) {
    ThresholdInput in = Base(1, 0);
    in.offsetA = 50000;
    in.rangeA = 10000;
    ThresholdResult r = ComputeThresholds(in);
    EXPECT_EQ(r.yAxisMin, 50);
    // The range ends exactly on 60 mm and still gets one more: (50000 + 10000 + 1000) / 1000 = 61.
    EXPECT_EQ(r.yAxisMax, 61);
    in.rangeA = 10999;  // range end 60999 still gives 61
    EXPECT_EQ(ComputeThresholds(in).yAxisMax, 61);
}

TEST(Thresholds, MasterRelativeRaisesNegativeLowerEndToZero) {
    ThresholdInput in = Base(1, 1);
    in.setpoint = 1000;
    // This teach value sits mid-range, so both distances are 5000: 1000 - 5000 gives -4 mm, 1000 +
    // 5000 + 1000 gives 7.
    in.teachA = 55000;
    ThresholdResult r = ComputeThresholds(in);
    EXPECT_EQ(r.umTeach, 1000);
    EXPECT_EQ(r.yAxisMin, 0);  // -4 before the floor
    EXPECT_EQ(r.yAxisMax, 7);
}

TEST(Thresholds, DivisionTruncatesTowardZeroAndUpperEndHasNoFloor) {
    ThresholdInput in = Base(4, 0);
    in.teachA = 33500;  // dA- = -16500: (-16500 + 14000 + 1000) / 1000 = -1.5
    // -1.5 becomes -1, where rounding down would give -2. The floor at 0 applies to the lower end,
    // so a negative upper end comes back as it is.
    EXPECT_EQ(ComputeThresholds(in).yAxisMax, -1);
}

TEST(Thresholds, MasterRangeIsHalvedUnsigned) {
    ThresholdInput in = Base(9, 1);
    in.rangeA = 10001;  // odd range: 5000
    ThresholdResult r = ComputeThresholds(in);
    EXPECT_EQ(r.yAxisMax, 36);
    EXPECT_EQ(r.yAxisMin, 25);

    in.rangeA = -2;  // 0xFFFFFFFE >> 1 = 0x7FFFFFFF, not -1
    r = ComputeThresholds(in);
    // 30000 - 0x7FFFFFFF is negative but still fits 32 bits, so this end meets the floor instead
    // of wrapping.
    EXPECT_EQ(r.yAxisMin, 0);
    EXPECT_EQ(r.yAxisMax, -2147452);  // 31000 + 0x7FFFFFFF wraps in 32 bits
}

// Hardware modes 0 and 2 take the entered tolerances and keep their fields enabled. Modes 1, 3 and
// 4 use range * poti / 2048 on both sides: 10000 * 1024 / 2048 = 5000, a poti of 2048 gives the
// full range, and a zero range closes the window onto the reference.
TEST(Thresholds, ToleranceSourceFollowsHardwareMode) {
    struct Case {
        uint16_t hw;
        uint16_t poti;
        int32_t range;
        int32_t up, lo;
        bool fieldsEnabled;
    } cases[] = {
        {0, 1024, 10000, 150, 100, true},    {2, 1024, 10000, 150, 100, true},
        {1, 1024, 10000, 5000, 5000, false}, {3, 2048, 10000, 10000, 10000, false},
        {4, 3, 10000, 14, 14, false},  // 14.6 truncated
        {1, 1024, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        ThresholdInput in = Base(1, 0);
        in.hardwareMode = c.hw;
        in.poti = c.poti;
        in.umRange = c.range;
        ThresholdResult r = ComputeThresholds(in);
        EXPECT_EQ(r.umupTHD - r.umTeach, c.up) << "hw " << c.hw;
        EXPECT_EQ(r.umTeach - r.umloTHD, c.lo) << "hw " << c.hw;
        EXPECT_EQ(r.tolFieldsEnabled, c.fieldsEnabled) << "hw " << c.hw;
    }
}

TEST(Thresholds, DiffAbsoluteThresholdsSurroundZero) {
    ThresholdResult r = ComputeThresholds(Base(4, 0));
    EXPECT_EQ(r.umTeach, 0);
    EXPECT_EQ(r.umupTHD, 150);
    EXPECT_EQ(r.umloTHD, -100);
}

TEST(Thresholds, RangesOfEachMode) {
    // The values 1, 2, 3 show which fields get written: a 2 or 3 in an expected result was carried
    // over from here. Modes 3 and 4 replace all three fields, the other modes umRange alone.
    const ModeRanges before{1, 2, 3};
    struct Case {
        uint16_t mode;
        ModeRanges r;
    } cases[] = {
        {0, {20000, 2, 3}},         {1, {10000, 2, 3}},         {2, {30000, 2, 3}},
        {3, {30000, 10000, 20000}}, {4, {30000, 10000, 20000}}, {5, {10000, 2, 3}},
    };
    for (const Case& c : cases) {
        ModeRanges r = RangesOfMode(c.mode, 10000, 20000, before);
        EXPECT_EQ(r.umRange, c.r.umRange) << c.mode;
        EXPECT_EQ(r.umRangeA, c.r.umRangeA) << c.mode;
        EXPECT_EQ(r.umRangeB, c.r.umRangeB) << c.mode;
    }
}

// The window in force by mode: which value is the reference, where the tolerances come
// from, what the faces say about it and which entry fields it leaves unused.
TEST(Thresholds, WindowInForceNamesItsSourcesForEveryMode) {
    using R = ReferenceSource;
    struct Case {
        uint16_t mode, measMode, hardwareMode;
        R reference;
        const char* text;
        // Among the first three flags, the entry supplying the reference is the one that is false;
        // with reference zero all are true. tolUnused is true in just the POTI rows.
        bool setpointUnused, teachAUnused, teachBUnused, tolUnused;
    };
    // Base: S 30000, TA 53000, TB 46000, tolerances +150/-100; poti 1024 of the range 10000.
    const Case cases[] = {
        {0, 1, 0, R::Setpoint, "REF 30.000 SETPOINT  UP 30.150  LO 29.900 TOL +0.150/-0.100", false,
         true, true, false},
        {0, 0, 0, R::TeachSlave, "REF 46.000 TEACH S  UP 46.150  LO 45.900 TOL +0.150/-0.100", true,
         true, false, false},
        {1, 1, 0, R::Setpoint, "REF 30.000 SETPOINT  UP 30.150  LO 29.900 TOL +0.150/-0.100", false,
         true, true, false},
        // The case that was shown as setpoint and tolerance: teach value and potentiometer.
        {1, 0, 1, R::TeachMaster, "REF 53.000 TEACH M  UP 58.000  LO 48.000 POTI +/-5.000", true,
         false, true, true},
        {1, 0, 2, R::TeachMaster, "REF 53.000 TEACH M  UP 53.150  LO 52.900 TOL +0.150/-0.100",
         true, false, true, false},
        {2, 0, 3, R::Setpoint, "REF 30.000 SETPOINT  UP 35.000  LO 25.000 POTI +/-5.000", false,
         true, true, true},
        {3, 0, 0, R::Setpoint, "REF 30.000 SETPOINT  UP 30.150  LO 29.900 TOL +0.150/-0.100", false,
         true, true, false},
        {4, 1, 0, R::Setpoint, "REF 30.000 SETPOINT  UP 30.150  LO 29.900 TOL +0.150/-0.100", false,
         true, true, false},
        {4, 0, 4, R::Zero, "REF 0.000 ZERO  UP 5.000  LO -5.000 POTI +/-5.000", true, true, true,
         true},
        {9, 0, 0, R::TeachMaster, "REF 53.000 TEACH M  UP 53.150  LO 52.900 TOL +0.150/-0.100",
         true, false, true, false},
        {9, 1, 0, R::Setpoint, "REF 30.000 SETPOINT  UP 30.150  LO 29.900 TOL +0.150/-0.100", false,
         true, true, false},
    };
    for (const Case& c : cases) {
        ThresholdInput in = Base(c.mode, c.measMode);
        in.hardwareMode = c.hardwareMode;
        in.poti = 1024;
        const ThresholdResult r = ComputeThresholds(in);
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << "/" << c.measMode << " hw " << c.hardwareMode);
        EXPECT_EQ(r.reference, c.reference);
        EXPECT_EQ(WindowInForceText(r), c.text);
        const UnusedEntries u = EntriesNotInForce(r);
        EXPECT_EQ(u.setpoint, c.setpointUnused);
        EXPECT_EQ(u.teachMaster, c.teachAUnused);
        EXPECT_EQ(u.teachSlave, c.teachBUnused);
        EXPECT_EQ(u.tolerances, c.tolUnused);
    }
}

// Tolerance fields hold unsigned values: the text reads them so, never as negatives.
TEST(Thresholds, WindowTextReadsTolerancesUnsigned) {
    ThresholdInput in = Base(1, 0);
    in.upperTol = -1;  // 4294967295 µm as the field shows it
    in.lowerTol = 0;
    const std::string text = WindowInForceText(ComputeThresholds(in));
    // Matches the tolerance part alone, leaving the window values printed before it open.
    EXPECT_NE(text.find("TOL +4294967.295/-0.000"), std::string::npos) << text;
}

}  // namespace
