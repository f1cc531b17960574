/*
 * Evaluates the window on each call and remembers the one last shown, so ShowWindowInForce runs
 * only on a change; axis limits and tolerance dimming are written every time.
 */
#include "faces/common/evaluation.h"

#include "core/records.h"
#include "faces/common/display_panels.h"

namespace kvex {

namespace {
ThresholdResult inForce;
// While false, the next CalcUMThresholds writes the faces even if its result equals the default
// inForce.
bool inForceShown = false;

// The axis limits are left out, as CalcUMThresholds copies them on each call anyway.
bool SameWindow(const ThresholdResult& a, const ThresholdResult& b) {
    return a.umTeach == b.umTeach && a.reference == b.reference && a.umupTHD == b.umupTHD &&
           a.umloTHD == b.umloTHD && a.upperTol == b.upperTol && a.lowerTol == b.lowerTol &&
           a.tolFieldsEnabled == b.tolFieldsEnabled;
}
}  // namespace

const ThresholdResult& WindowInForce() { return inForce; }

void CalcUMThresholds(uint16_t evalMode) {
    const ThresholdResult r = EvaluateWindow(evalMode);
    // Runs per sample: the faces are written only when the window moved.
    if (!inForceShown || !SameWindow(r, inForce)) {
        inForce = r;
        inForceShown = true;
        ShowWindowInForce(r);
    }
    YAXISMAX = r.yAxisMax;
    YAXISMIN = r.yAxisMin;
    DimMainToleranceEntries(!r.tolFieldsEnabled);
}

void ResetEvaluationState() {
    ResetEvaluationRanges();
    inForce = ThresholdResult();
    inForceShown = false;
}

}  // namespace kvex
