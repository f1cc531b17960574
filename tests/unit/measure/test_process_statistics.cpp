#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "measure/process_statistics.h"

using namespace kvex;

namespace {

struct In {
    double value;
    bool out;
};

struct StatsCase {
    const char* name;
    long window;
    std::vector<In> samples;
    double lower, upper;
    long count;
    double mean, stddev, min, max;
    long out;
    double share;
    bool capable;
    double cp, cpk;
};

// Expected values worked out by hand.
const StatsCase kCases[] = {
    {"Constant",
     1000,
     {{50, false}, {50, false}, {50, false}},
     49.9,
     50.1,
     3,
     50,
     0,
     50,
     50,
     0,
     0,
     false,
     0,
     0},
    {"SingleSample",
     1000,
     {{50.02, false}},
     49.9,
     50.1,
     1,
     50.02,
     0,
     50.02,
     50.02,
     0,
     0,
     false,
     0,
     0},
    // s = sqrt(((1-2)^2 + (3-2)^2) / 1) = sqrt(2); Cp = 4 / (6 sqrt 2), Cpk = 2 / (3 sqrt 2).
    {"TwoValues",
     1000,
     {{1, false}, {3, false}},
     0,
     4,
     2,
     2,
     std::sqrt(2.0),
     1,
     3,
     0,
     0,
     true,
     4 / (6 * std::sqrt(2.0)),
     2 / (3 * std::sqrt(2.0))},
    // Mean off centre: Cpk takes the nearer limit (5 - 4 = 1).
    {"OffCentre",
     1000,
     {{3, false}, {5, false}},
     0,
     6,
     2,
     4,
     std::sqrt(2.0),
     3,
     5,
     0,
     0,
     true,
     6 / (6 * std::sqrt(2.0)),
     2 / (3 * std::sqrt(2.0))},
    // All outside: the mean lies beyond the upper limit, so Cpk is negative.
    {"AllOutOfTolerance",
     1000,
     {{11, true}, {12, true}, {13, true}, {14, true}},
     0,
     10,
     4,
     12.5,
     std::sqrt(5.0 / 3.0),
     11,
     14,
     4,
     1.0,
     true,
     10 / (6 * std::sqrt(5.0 / 3.0)),
     -2.5 / (3 * std::sqrt(5.0 / 3.0))},
    // Window 3 of five samples: 3, 4, 10 remain; the out-of-tolerance 1 has left.
    {"MoreSamplesThanWindow",
     3,
     {{1, true}, {2, false}, {3, false}, {4, false}, {10, true}},
     0,
     8,
     3,
     17.0 / 3,
     std::sqrt(43.0 / 3),
     3,
     10,
     1,
     1.0 / 3,
     true,
     8 / (6 * std::sqrt(43.0 / 3)),
     (8 - 17.0 / 3) / (3 * std::sqrt(43.0 / 3))},
    // The window's minimum leaves first, the next one takes its place.
    {"ExtremeLeavesWindow",
     2,
     {{-5, false}, {7, false}, {2, false}},
     -10,
     10,
     2,
     4.5,
     std::sqrt(12.5),
     2,
     7,
     0,
     0,
     true,
     20 / (6 * std::sqrt(12.5)),
     5.5 / (3 * std::sqrt(12.5))},
};

class StatisticsTable : public ::testing::TestWithParam<StatsCase> {};

TEST_P(StatisticsTable, SummaryMatchesHandComputedValues) {
    const StatsCase& c = GetParam();
    ProcessStatistics stats(c.window);
    for (const In& s : c.samples) stats.Add(s.value, s.out);
    const StatisticsSummary r = stats.Summary(c.lower, c.upper);
    EXPECT_EQ(r.count, c.count);
    EXPECT_NEAR(r.mean, c.mean, 1e-9);
    EXPECT_NEAR(r.stddev, c.stddev, 1e-9);
    EXPECT_DOUBLE_EQ(r.min, c.min);
    EXPECT_DOUBLE_EQ(r.max, c.max);
    EXPECT_EQ(r.outOfTolerance, c.out);
    EXPECT_NEAR(r.outShare, c.share, 1e-12);
    EXPECT_EQ(r.capable, c.capable);
    if (c.capable) {
        EXPECT_NEAR(r.cp, c.cp, 1e-9);
        EXPECT_NEAR(r.cpk, c.cpk, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StatisticsTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessStatistics, ResetForgetsEverySample) {
    ProcessStatistics stats(10);
    stats.Add(1, true);
    stats.Add(9, false);
    stats.Reset();
    EXPECT_EQ(stats.Summary(0, 10).count, 0);
    stats.Add(4, false);
    stats.Add(6, false);
    const StatisticsSummary r = stats.Summary(0, 10);
    EXPECT_EQ(r.count, 2);
    EXPECT_DOUBLE_EQ(r.mean, 5);
    EXPECT_DOUBLE_EQ(r.min, 4);
    EXPECT_DOUBLE_EQ(r.max, 6);
    EXPECT_EQ(r.outOfTolerance, 0);
}

// A long stream through a small window agrees with a fresh pass over the window's
// samples: the incremental update does not drift.
TEST(ProcessStatistics, SlidingWindowAgreesWithDirectComputationOverLongStream) {
    const long window = 50;
    ProcessStatistics stats(window);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(50.0, 0.01);
    std::vector<double> all;
    for (int i = 0; i < 20000; ++i) {
        all.push_back(noise(rng));
        stats.Add(all.back(), all.back() > 50.02);
    }
    double sum = 0, mn = 1e9, mx = -1e9;
    long out = 0;
    for (size_t i = all.size() - window; i < all.size(); ++i) {
        sum += all[i];
        mn = std::min(mn, all[i]);
        mx = std::max(mx, all[i]);
        out += all[i] > 50.02;
    }
    const double mean = sum / window;
    double ss = 0;
    for (size_t i = all.size() - window; i < all.size(); ++i)
        ss += (all[i] - mean) * (all[i] - mean);
    const StatisticsSummary r = stats.Summary(49.97, 50.03);
    EXPECT_NEAR(r.mean, mean, 1e-9);
    EXPECT_NEAR(r.stddev, std::sqrt(ss / (window - 1)), 1e-9);
    EXPECT_DOUBLE_EQ(r.min, mn);
    EXPECT_DOUBLE_EQ(r.max, mx);
    EXPECT_EQ(r.outOfTolerance, out);
}

TEST(ProcessStatistics, StripTextGivesNOfTheWindowTheUnitAndCpOnlyFromTheMinimumCount) {
    struct Case {
        std::vector<double> values;
        long minCount;
        const char* location;
        const char* range;
    };
    const Case cases[] = {
        {{}, 30, "N 0/1000", ""},
        {{50.0},
         2,
         "N 1/1000  MEAN 50.000  S 0.0000  Cp -  Cpk -",
         "MIN 50.000  MAX 50.000  OUT 0 (0.0%)  [mm]"},
        {{50.0, 50.0},  // no spread: no indices, however many samples
         2,
         "N 2/1000  MEAN 50.000  S 0.0000  Cp -  Cpk -",
         "MIN 50.000  MAX 50.000  OUT 0 (0.0%)  [mm]"},
        {{49.99, 50.01, 50.2},  // defined, but fewer samples than asked for
         30,
         "N 3/1000  MEAN 50.067  S 0.1159  Cp -  Cpk -",
         "MIN 49.990  MAX 50.200  OUT 1 (33.3%)  [mm]"},
        {{49.99, 50.01, 50.2},  // as many as asked for
         3,
         "N 3/1000  MEAN 50.067  S 0.1159  Cp 0.29  Cpk 0.10",
         "MIN 49.990  MAX 50.200  OUT 1 (33.3%)  [mm]"},
        {{50.0, 50.0001, 50.0},  // indices far above 10 keep the line's width
         3,
         "N 3/1000  MEAN 50.000  S 0.0001  Cp 577  Cpk 577",
         "MIN 50.000  MAX 50.000  OUT 0 (0.0%)  [mm]"},
    };
    for (const Case& c : cases) {
        ProcessStatistics stats;
        for (double v : c.values) stats.Add(v, v > 50.1);
        const StatisticsText text =
            FormatStatistics(stats.Summary(49.9, 50.1), 3, 1000, c.minCount);
        EXPECT_EQ(text.location, c.location);
        EXPECT_EQ(text.range, c.range);
    }
}

// A note (why the statistics started afresh) stands in the second line until the
// minimum count is in again.
TEST(ProcessStatistics, ARestartNoteStandsUntilTheMinimumCountIsIn) {
    struct Case {
        int samples;
        const char* range;
    };
    const Case cases[] = {
        {0, "WHY"},
        {1, "WHY"},
        {2, "WHY"},
        {3, "MIN 50.000  MAX 50.000  OUT 0 (0.0%)  [mm]"},
    };
    for (const Case& c : cases) {
        ProcessStatistics stats;
        for (int i = 0; i < c.samples; ++i) stats.Add(50.0, false);
        EXPECT_EQ(FormatStatistics(stats.Summary(49.9, 50.1), 3, 1000, 3, "WHY").range, c.range)
            << c.samples;
    }
}

// Counts taken against one window and indices against another are no statistics: a
// window that moves under samples starts them afresh; one that moves while they are
// empty, or stays, does not.
TEST(ProcessStatistics, AMovedWindowStartsAfreshOnlyWithSamplesIn) {
    struct Step {
        int32_t reference, upper, lower;
        int add;         // samples added after following the window
        bool restarted;  // FollowWindow's answer
        long count;      // samples in afterwards
    };
    const Step steps[] = {
        {50000, 50100, 49900, 0, false, 0},  // the first window
        {55000, 60000, 50000, 0, false, 0},  // moved with nothing in: nothing to restart
        {55000, 60000, 50000, 5, false, 5},  // the same window: samples add up
        {55000, 60000, 50000, 2, false, 7},
        {55000, 55150, 54850, 3, true, 3},  // the thresholds moved: afresh
        {54300, 54450, 54150, 1, true, 1},  // the reference moved: afresh
        {54300, 54450, 54150, 1, false, 2},
    };
    ProcessStatistics stats;
    for (const Step& s : steps) {
        EXPECT_EQ(stats.FollowWindow(s.reference, s.upper, s.lower), s.restarted) << s.reference;
        for (int i = 0; i < s.add; ++i) stats.Add(54.3, false);
        EXPECT_EQ(stats.Summary(0, 1).count, s.count) << s.reference;
    }
}

}  // namespace
