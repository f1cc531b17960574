// The measured value's statistics over the last N trend samples: what the statistics
// strip of both faces shows and what a report lists again.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "measure/process_statistics.h"

namespace kvex {

ProcessStatistics& TrendStatistics();

// One sample the statistics took, as a report shows it again: when (the station's clock
// and the wall clock) and the value with the thresholds it was judged against, in µm.
struct StatisticsSample {
    double time = 0;
    double wall = 0;
    int32_t value = 0;
    int32_t upperThd = 0;
    int32_t lowerThd = 0;
};
// The samples in the statistics window, oldest first.
const std::deque<StatisticsSample>& StatisticsSamples();

// The strip's second line when the window in force moved under the samples and the
// statistics started afresh, until enough samples are in again (or a reset).
extern const char* const kWindowChangedNote;
// Why the statistics last started afresh by themselves; empty after a reset.
const std::string& StatisticsNote();

// Cp and Cpk stand as "-" until this many samples are in (at least 2).
void SetCapabilityMinimum(long samples);
long CapabilityMinimum();

// Starts the statistics afresh, with the note, when the window in force moved under the
// samples; true when it did.
bool FollowStatisticsWindow();
// Takes a sample's measured value (µm) against the current thresholds.
void TakeStatisticsSample(int32_t value);

// Starts afresh over a window of `window` samples.
void RestartStatistics(long window);

}  // namespace kvex
