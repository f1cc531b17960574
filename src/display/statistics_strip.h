// The statistics strip beside the trend of both faces: the measured value's statistics
// over the last N samples, fed by every trend sample and shown at most five times a second.
#pragma once

#include <cstdint>
#include <deque>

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

// Cp and Cpk stand as "-" until this many samples are in (at least 2).
void SetCapabilityMinimum(long samples);

// Takes a sample's measured value (µm) against the current thresholds; called once per
// trend sample.
void AddStatisticsSample(int32_t value);

// Writes the strip of both faces; unless `now`, only when 0.2 s have passed since the last
// write, so a fast RUN does not spend its time on text.
void ShowStatistics(bool now);

// Starts afresh over a window of `window` samples and shows the empty strip.
void ResetStatistics(long window);

}  // namespace kvex
