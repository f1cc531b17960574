/*
 * Feeds trend samples into the running statistics and keeps a queue of them with their times and
 * thresholds, so that a report can list them. AddStatisticsSample first lets the statistics follow
 * the current window, then judges and stores the value. Values arrive in µm and enter the
 * statistics in mm. ShowStatistics writes the text and limits its own rate.
 */
#include "display/statistics_strip.h"

#include <string>

#include "core/records.h"
#include "core/twins.h"
#include "core/uir.h"
#include "link/evaluation.h"
#include "measure/thresholds.h"
#include "platform/platform_loop.h"
#include "platform/platform_system.h"

namespace kvex {

const char* const kWindowChangedNote = "WINDOW CHANGED - STATISTICS RESTARTED";

namespace {

constexpr double kMinInterval = 0.2;  // s, five updates a second at most
double lastShown = -1.0;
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

void AddStatisticsSample(int32_t value) {
    if (TrendStatistics().FollowWindow(umTeach, umupTHD, umloTHD)) {
        note = kWindowChangedNote;
        ShowStatistics(true);
    }
    // A value equal to a threshold is still inside: with an upper threshold of 10000, 10000 passes
    // and 10001 is out.
    const bool out = value > umupTHD || value < umloTHD;
    TrendStatistics().Add(value / 1000.0, out);
    std::deque<StatisticsSample>& kept = samples();
    // Makes room for one more: with a window of 100 and 100 kept, one goes and the push restores
    // 100.
    while (!kept.empty() && static_cast<long>(kept.size()) >= TrendStatistics().Window())
        kept.pop_front();
    kept.push_back({Timer(), WallClock(), value, umupTHD, umloTHD});
}

void SetCapabilityMinimum(long samples) { capabilityMinimum = samples < 2 ? 2 : samples; }

void ShowStatistics(bool now) {
    const double t = Timer();
    // A negative lastShown means nothing was written yet. If the clock has gone back, the strip is
    // written too, or it would stand still until the old time is reached again.
    if (!now && lastShown >= 0 && t - lastShown < kMinInterval && t >= lastShown) return;
    lastShown = t;
    const ProcessStatistics& stats = TrendStatistics();
    const StatisticsText text = FormatStatistics(stats.Summary(umloTHD / 1000.0, umupTHD / 1000.0),
                                                 3, stats.Window(), capabilityMinimum, note);
    SetTwins(Twin::StatisticsLocation, text.location);
    SetTwins(Twin::StatisticsRange, text.range);
}

void ResetStatistics(long window) {
    note.clear();
    TrendStatistics().SetWindow(window);
    samples().clear();
    ShowStatistics(true);
}

}  // namespace kvex
