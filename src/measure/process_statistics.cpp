/*
 * Keeps mean, spread, extremes and out-of-tolerance count for a sliding window of samples. Add
 * first lets Drop take the oldest sample out of each of these when the window is full, then enters
 * the new one, so Summary only reads finished figures. The sums and the two candidate queues must
 * change together with samples_, or later results drift from the window's content.
 */
#include "measure/process_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kvex {

ProcessStatistics::ProcessStatistics(long window) : window_(window < 1 ? 1 : window) {}

void ProcessStatistics::SetWindow(long window) {
    window_ = window < 1 ? 1 : window;
    Reset();
}

void ProcessStatistics::Reset() {
    samples_.clear();
    minQ_.clear();
    maxQ_.clear();
    mean_ = 0;
    m2_ = 0;
    out_ = 0;
}

// The first call only records the window, as there is nothing to compare it with. A change while
// no samples are in is recorded too, but returns false. Reset leaves the recorded window alone.
bool ProcessStatistics::FollowWindow(int32_t reference, int32_t upper, int32_t lower) {
    const bool moved = judged_ && (reference != reference_ || upper != upper_ || lower != lower_);
    judged_ = true;
    reference_ = reference;
    upper_ = upper;
    lower_ = lower;
    if (!moved || samples_.empty()) return false;
    Reset();
    return true;
}

void ProcessStatistics::Add(double value, bool outOfTolerance) {
    // Window_ is at least 1, so Drop finds a sample to remove.
    if (static_cast<long>(samples_.size()) >= window_) Drop();
    const Sample s{value, outOfTolerance, seq_++};
    samples_.push_back(s);
    const double n = static_cast<double>(samples_.size());
    const double delta = value - mean_;
    mean_ += delta / n;
    // Uses the old mean in delta and the new one here, so the order of these lines matters. After
    // 2 and 4: delta 2, mean 3, m2_ 2.
    m2_ += delta * (value - mean_);
    if (outOfTolerance) ++out_;
    while (!minQ_.empty() && minQ_.back().value >= value) minQ_.pop_back();
    // An older sample that is no smaller can't be the minimum again, so it is dropped. For 5, 3, 4
    // the queue holds 3, 4 and its front is the minimum.
    minQ_.push_back(s);
    while (!maxQ_.empty() && maxQ_.back().value <= value) maxQ_.pop_back();
    maxQ_.push_back(s);
}

void ProcessStatistics::Drop() {
    const Sample old = samples_.front();
    samples_.pop_front();
    if (old.out) --out_;
    // Compared by seq, since equal values may occur more than once. The oldest sample may have
    // left the queue earlier.
    if (!minQ_.empty() && minQ_.front().seq == old.seq) minQ_.pop_front();
    if (!maxQ_.empty() && maxQ_.front().seq == old.seq) maxQ_.pop_front();
    if (samples_.empty()) {
        mean_ = 0;
        m2_ = 0;
        return;
    }
    const double n = static_cast<double>(samples_.size());
    const double delta = old.value - mean_;
    mean_ -= delta / n;
    // Undoes Add's step: taking 2 back out of 2 and 4 gives delta -1, mean 4 and m2_ 0.
    m2_ -= delta * (old.value - mean_);
    // Rounding must not leave a negative sum of squares behind.
    if (m2_ < 0) m2_ = 0;
}

StatisticsSummary ProcessStatistics::Summary(double lower, double upper) const {
    StatisticsSummary r;
    r.count = static_cast<long>(samples_.size());
    if (r.count == 0) return r;
    r.mean = mean_;
    r.min = minQ_.front().value;
    r.max = maxQ_.front().value;
    r.outOfTolerance = out_;
    r.outShare = static_cast<double>(out_) / static_cast<double>(r.count);
    if (r.count >= 2) r.stddev = std::sqrt(m2_ / static_cast<double>(r.count - 1));
    // A spread far below the values' own rounding is a constant signal, not a capable one.
    const double floor = 1e-12 * std::max(1.0, std::fabs(r.mean));
    if (r.count >= 2 && r.stddev > floor) {
        r.capable = true;
        r.cp = (upper - lower) / (6.0 * r.stddev);
        // The nearer limit counts. For limits 9.9 and 10.1, mean 10.05 and s 0.02, Cp is 1.67 but
        // Cpk 0.83; a mean outside the limits makes Cpk negative.
        r.cpk = std::min(upper - r.mean, r.mean - lower) / (3.0 * r.stddev);
    } else {
        r.stddev = r.count >= 2 ? r.stddev : 0;
    }
    return r;
}

namespace {

// Two decimals where capability is judged (around 1), fewer for the values far above
// it, so the line keeps its width.
void FormatIndex(char* out, size_t size, double v) {
    const double a = std::fabs(v);
    std::snprintf(out, size, "%.*f", a < 10 ? 2 : a < 100 ? 1 : 0, v);
}

}  // namespace

StatisticsText FormatStatistics(const StatisticsSummary& s, int decimals, long window,
                                long minCount, const std::string& note) {
    const int d = std::clamp(decimals, 0, 6);
    // The note stands in for the extremes while too few samples are in to judge by.
    const bool noted = !note.empty() && s.count < minCount;
    char first[160], second[160];
    if (s.count == 0) {
        std::snprintf(first, sizeof first, "N 0/%ld", window);
        return {first, noted ? note : std::string()};
    }
    char cp[32] = "-", cpk[32] = "-";
    if (s.capable && s.count >= minCount) {
        FormatIndex(cp, sizeof cp, s.cp);
        FormatIndex(cpk, sizeof cpk, s.cpk);
    }
    // The spread gets one decimal more than the mean.
    std::snprintf(first, sizeof first, "N %ld/%ld  MEAN %.*f  S %.*f  Cp %s  Cpk %s", s.count,
                  window, d, s.mean, d + 1, s.stddev, cp, cpk);
    if (noted) return {first, note};
    std::snprintf(second, sizeof second, "MIN %.*f  MAX %.*f  OUT %ld (%.1f%%)  [mm]", d, s.min, d,
                  s.max, s.outOfTolerance, 100.0 * s.outShare);
    return {first, second};
}

}  // namespace kvex
