// The window in force as the faces show it.
#pragma once

#include <cstdint>

#include "link/evaluation.h"

namespace kvex {

// Recomputes umTeach, the thresholds and YAXISMAX/YAXISMIN and enables or dims
// the main panel's tolerance entries. Runs once per displayed sample.
void CalcUMThresholds(uint16_t evalMode);

// The window of the last CalcUMThresholds.
const ThresholdResult& WindowInForce();

// Start values of the evaluation state (the ranges the default mode would select).
void ResetEvaluationState();

}  // namespace kvex
