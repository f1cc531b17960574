// The evaluation state the records give: the active mode's measuring ranges and the
// window in force, shared by the faces, the command-line tool and the publisher.
#pragma once

#include <cstdint>

#include "measure/thresholds.h"

namespace kvex {

// µm. The ranges follow the mode (SelectModeRanges); the window follows each evaluation.
extern int32_t umRange, umRangeA, umRangeB;
extern int32_t umTeach, umupTHD, umloTHD;

// The range part of ActivateSettings: applies RangesOfMode to the globals.
void SelectModeRanges(uint16_t evalMode);

// The inputs as the records hold them now.
ThresholdInput CurrentThresholdInput(uint16_t evalMode);

// The window of the records as they are now; also sets umTeach, umupTHD and umloTHD.
ThresholdResult EvaluateWindow(uint16_t evalMode);

// Start values (the ranges the default mode would select).
void ResetEvaluationRanges();

}  // namespace kvex
