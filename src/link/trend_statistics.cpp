/*
 * Feeds each trend sample into two stores: the running statistics in mm, and a list of raw values
 * with their times and thresholds. FollowStatisticsWindow belongs before TakeStatisticsSample, or
 * a moved window would discard the running statistics' newest value too.
 */
#include "link/trend_statistics.h"

#include "core/records.h"
#include "link/evaluation.h"
#include "platform/platform_loop.h"
#include "platform/platform_system.h"

namespace kvex {

const char* const kWindowChangedNote = "WINDOW CHANGED - STATISTICS RESTARTED";

namespace {

long capabilityMinimum = 30;
std::string note;  // why the statistics last started afresh by themselves

std::deque<StatisticsSample>& samples() {
    static std::deque<StatisticsSample> kept;
    return kept;
}

}  // namespace

const std::deque<StatisticsSample>& StatisticsSamples() { return samples(); }

ProcessStatistics& TrendStatistics() {
    static ProcessStatistics stats;
    return stats;
}

const std::string& StatisticsNote() { return note; }

bool FollowStatisticsWindow() {
    if (!TrendStatistics().FollowWindow(umTeach, umupTHD, umloTHD)) return false;
    note = kWindowChangedNote;
    return true;
}

void TakeStatisticsSample(int32_t value) {
    // A value equal to a threshold is still in tolerance.
    const bool out = value > umupTHD || value < umloTHD;
    TrendStatistics().Add(value / 1000.0, out);
    std::deque<StatisticsSample>& kept = samples();
    // Leaves room for the new sample: with a window of 3, at most 2 remain before the push.
    while (!kept.empty() && static_cast<long>(kept.size()) >= TrendStatistics().Window())
        kept.pop_front();
    kept.push_back({Timer(), WallClock(), value, umupTHD, umloTHD});
}

// Below 2 there is no spread, as it divides by n - 1.
void SetCapabilityMinimum(long samples) { capabilityMinimum = samples < 2 ? 2 : samples; }
long CapabilityMinimum() { return capabilityMinimum; }

void RestartStatistics(long window) {
    note.clear();
    TrendStatistics().SetWindow(window);
    samples().clear();
}

}  // namespace kvex
