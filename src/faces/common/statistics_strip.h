// The statistics strip beside the trend of both faces, fed by every trend sample and
// shown at most five times a second.
#pragma once

#include <cstdint>

#include "link/trend_statistics.h"

namespace kvex {

// Takes a sample's measured value (µm) against the current thresholds; called once per
// trend sample. A restart of the statistics shows at once.
void AddStatisticsSample(int32_t value);

// Writes the strip of both faces; unless `now`, only when 0.2 s have passed since the last
// write, so a fast RUN does not spend its time on text.
void ShowStatistics(bool now);

// Starts afresh over a window of `window` samples and shows the empty strip.
void ResetStatistics(long window);

}  // namespace kvex
