/*
 * Feeds trend samples to the process statistics and writes their text to both faces, with one
 * shared time stamp that forced writes renew as well.
 */
#include "faces/common/statistics_strip.h"

#include "core/records.h"
#include "faces/common/twins.h"
#include "link/evaluation.h"
#include "measure/thresholds.h"
#include "platform/platform_loop.h"

namespace kvex {

namespace {

constexpr double kMinInterval = 0.2;  // s, five updates a second at most
double lastShown = -1.0;

}  // namespace

void AddStatisticsSample(int32_t value) {
    if (FollowStatisticsWindow()) ShowStatistics(true);
    TakeStatisticsSample(value);
}

void ShowStatistics(bool now) {
    const double t = Timer();
    // A negative `lastShown` means nothing was written yet. After a write at 10.0 s, a call at
    // 10.1 s returns and one at 10.3 s writes; a clock that has gone backwards writes too instead
    // of blocking the strip.
    if (!now && lastShown >= 0 && t - lastShown < kMinInterval && t >= lastShown) return;
    lastShown = t;
    const ProcessStatistics& stats = TrendStatistics();
    const StatisticsText text =
        FormatStatistics(stats.Summary(umloTHD / 1000.0, umupTHD / 1000.0), 3, stats.Window(),
                         CapabilityMinimum(), StatisticsNote());
    SetTwins(Twin::StatisticsLocation, text.location);
    SetTwins(Twin::StatisticsRange, text.range);
}

void ResetStatistics(long window) {
    RestartStatistics(window);
    ShowStatistics(true);
}

}  // namespace kvex
