/*
 * Checks how recorded trend samples are kept and written as CSV. TrendRecords holds a bounded run
 * of samples, oldest first, and TrendCsv() turns such a list into text, taking the first row as
 * time zero and judging each value against the thresholds stored in its own row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/trend_export.h"

using namespace kvex;

namespace {

TEST(TrendCsv, WritesTimeFromTheFirstSampleMillimetresAndTheToleranceVerdict) {
    using R = ReferenceSource;
    // The last flag picks TOL or POTI in the final column. The lowest 32-bit value is written as a
    // subtraction because 2147483648 does not fit an int literal.
    const std::vector<TrendRecord> rows = {
        {12.25, 50000, 50100, 49950, 50000, R::Setpoint, true},     // inside
        {12.35, 50100, 50100, 49950, 50000, R::Setpoint, true},     // on the upper threshold: in
        {12.45, 50101, 50100, 49950, 50000, R::Setpoint, true},     // just above
        {13.0, 49949, 50100, 49950, 50000, R::TeachMaster, false},  // just below
        {13.1, -1234, 500, -2000, 0, R::Zero, true},                // negative, relative mode
        {14.0004, -5, 5, -5, 0, R::TeachSlave, false},  // a few µm around zero, sub-millisecond
        {2000000.5, 2147483647, 2147483647, -2147483647 - 1, 0, R::Setpoint,
         true},  // extremes of 32 bits
    };
    // Times are relative to 12.25, so 14.0004 gives 1.750. The value -5 must keep its sign
    // although its whole millimetres are 0.
    const std::string expected =
        "time [s],value [mm],upper threshold [mm],lower threshold [mm],in tolerance,"
        "reference [mm],reference source,threshold source\r\n"
        "0.000,50.000,50.100,49.950,1,50.000,SETPOINT,TOL\r\n"
        "0.100,50.100,50.100,49.950,1,50.000,SETPOINT,TOL\r\n"
        "0.200,50.101,50.100,49.950,0,50.000,SETPOINT,TOL\r\n"
        "0.750,49.949,50.100,49.950,0,50.000,TEACH M,POTI\r\n"
        "0.850,-1.234,0.500,-2.000,1,0.000,ZERO,TOL\r\n"
        "1.750,-0.005,0.005,-0.005,1,0.000,TEACH S,POTI\r\n"
        "1999988.250,2147483.647,2147483.647,-2147483.648,1,0.000,SETPOINT,TOL\r\n";
    EXPECT_EQ(TrendCsv(rows), expected);
}

TEST(TrendCsv, NoSamplesGiveTheHeaderAlone) {
    EXPECT_EQ(TrendCsv({}),
              "time [s],value [mm],upper threshold [mm],lower threshold [mm],in tolerance,"
              "reference [mm],reference source,threshold source\r\n");
}

TEST(TrendRecords, KeepsTheNewestUpToItsCapacityOldestFirst) {
    TrendRecords r(3);
    // Five samples into three places push out 1 and 2, leaving 3, 4, 5.
    for (int i = 1; i <= 5; ++i) r.Add({static_cast<double>(i), i, 0, 0});
    ASSERT_EQ(r.All().size(), 3u);
    EXPECT_EQ(r.All()[0].value, 3);
    EXPECT_EQ(r.All()[2].value, 5);
    r.Clear();
    EXPECT_TRUE(r.All().empty());
}

}  // namespace
