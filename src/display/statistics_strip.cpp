#include "display/statistics_strip.h"

#include "core/records.h"
#include "core/twins.h"
#include "core/uir.h"
#include "display/thresholds.h"
#include "platform/platform_loop.h"
#include "platform/platform_system.h"

namespace kvex {

namespace {

constexpr double kMinInterval = 0.2;  // s, five updates a second at most
double lastShown = -1.0;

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

void AddStatisticsSample() {
    const bool out = umValue > umupTHD || umValue < umloTHD;
    TrendStatistics().Add(umValue / 1000.0, out);
    std::deque<StatisticsSample>& kept = samples();
    while (!kept.empty() && static_cast<long>(kept.size()) >= TrendStatistics().Window())
        kept.pop_front();
    kept.push_back({Timer(), WallClock(), umValue, umupTHD, umloTHD});
}

void ShowStatistics(bool now) {
    const double t = Timer();
    if (!now && lastShown >= 0 && t - lastShown < kMinInterval && t >= lastShown) return;
    lastShown = t;
    const StatisticsText text =
        FormatStatistics(TrendStatistics().Summary(umloTHD / 1000.0, umupTHD / 1000.0), 3);
    SetTwins(Twin::StatisticsLocation, text.location);
    SetTwins(Twin::StatisticsRange, text.range);
}

void ResetStatistics(long window) {
    TrendStatistics().SetWindow(window);
    samples().clear();
    ShowStatistics(true);
}

}  // namespace kvex
