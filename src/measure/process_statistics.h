// Running statistics of the measured value over the last N samples, kept up to date
// per sample (Welford's update, with the oldest sample taken back out), so a sample
// costs the same whatever N is.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace kvex {

struct StatisticsSummary {
    long count = 0;
    double mean = 0;
    double stddev = 0;  // sample standard deviation (n - 1)
    double min = 0;
    double max = 0;
    long outOfTolerance = 0;
    double outShare = 0;   // 0..1
    bool capable = false;  // Cp and Cpk defined: at least two samples and s > 0
    double cp = 0;
    double cpk = 0;
};

class ProcessStatistics {
public:
    explicit ProcessStatistics(long window = 1000);

    // Changing the window starts afresh.
    void SetWindow(long window);
    long Window() const { return window_; }
    void Reset();
    // Values judged against another window are not one population: a window that moves
    // under samples starts the statistics afresh. True when that happened.
    bool FollowWindow(int32_t reference, int32_t upper, int32_t lower);
    void Add(double value, bool outOfTolerance);
    // Cp and Cpk are taken against the tolerance window [lower, upper].
    StatisticsSummary Summary(double lower, double upper) const;

private:
    struct Sample {
        double value;
        bool out;
        long seq;
    };
    void Drop();

    long window_;
    long seq_ = 0;
    bool judged_ = false;  // a window has been followed
    int32_t reference_ = 0, upper_ = 0, lower_ = 0;
    std::deque<Sample> samples_;
    // Candidates for the window's minimum and maximum, in arrival order, so the
    // extremes never need a pass over the window.
    std::deque<Sample> minQ_, maxQ_;
    double mean_ = 0;
    double m2_ = 0;
    long out_ = 0;
};

// The two lines of the statistics strip, values in mm with `decimals` places (the
// second line names the unit); N is given against the window ("N 12/1000"), and Cp and
// Cpk read "-" when they are not defined or fewer than `minCount` samples are in. A `note` (why the
// statistics started afresh) takes the second line's place until then.
struct StatisticsText {
    std::string location;  // count, mean, spread and the capability indices
    std::string range;     // extremes and the out-of-tolerance count
};
StatisticsText FormatStatistics(const StatisticsSummary& s, int decimals, long window,
                                long minCount, const std::string& note = std::string());

}  // namespace kvex
