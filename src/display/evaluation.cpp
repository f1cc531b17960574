/*
 * Turns the parameter set, the calibration data and the current range into the switching window
 * and publishes it in globals that the trend graph reads. SelectModeRanges must run first after a
 * change of mode, because CurrentThresholdInput takes umRange as it stands. CalcUMThresholds then
 * computes the window and rewrites the faces only if it differs from the copy kept in inForce.
 */
#include "core/records.h"
#include "display/display_panels.h"
#include "display/thresholds.h"

namespace kvex {

int32_t umRange = 10000, umRangeA = 10000, umRangeB = 10000;
int32_t umTeach = 0, umupTHD = 0, umloTHD = 0;

// The present ranges go in beside the calibrated ones, so the result can depend on earlier calls.
void SelectModeRanges(uint16_t evalMode) {
    ModeRanges r = RangesOfMode(evalMode, calibdata.master.range, calibdata.slave.range,
                                {umRange, umRangeA, umRangeB});
    umRange = r.umRange;
    umRangeA = r.umRangeA;
    umRangeB = r.umRangeB;
}

ThresholdInput CurrentThresholdInput(uint16_t evalMode) {
    ThresholdInput in;
    const ParaGeneral& g = parameter.PARA0;
    in.evalMode = evalMode;
    in.hardwareMode = g.HardwareMode;
    in.measurementMode = g.MeasurementMode;
    in.upperTol = g.umUpperTolerance;
    in.lowerTol = g.umLowerTolerance;
    in.setpoint = g.umSetpoint;
    in.teachA = parameter.PARA1.umTeachValue;
    in.teachB = parameter.PARA2.umTeachValue;
    in.rangeA = calibdata.master.range;
    in.offsetA = calibdata.master.offset;
    in.rangeB = calibdata.slave.range;
    in.offsetB = calibdata.slave.offset;
    in.poti = poti;
    in.umRange = umRange;
    return in;
}

namespace {
ThresholdResult inForce;
bool inForceShown = false;

// The axis limits are not compared: a change in them alone does not rewrite the faces, though
// CalcUMThresholds still copies them on each call.
bool SameWindow(const ThresholdResult& a, const ThresholdResult& b) {
    return a.umTeach == b.umTeach && a.reference == b.reference && a.umupTHD == b.umupTHD &&
           a.umloTHD == b.umloTHD && a.upperTol == b.upperTol && a.lowerTol == b.lowerTol &&
           a.tolFieldsEnabled == b.tolFieldsEnabled;
}
}  // namespace

const ThresholdResult& WindowInForce() { return inForce; }

void CalcUMThresholds(uint16_t evalMode) {
    const ThresholdResult r = ComputeThresholds(CurrentThresholdInput(evalMode));
    // Runs per sample: the faces are written only when the window moved.
    if (!inForceShown || !SameWindow(r, inForce)) {
        // Stored before the faces are written, so WindowInForce already returns the new window
        // during that call.
        inForce = r;
        inForceShown = true;
        ShowWindowInForce(r);
    }
    umTeach = r.umTeach;
    umupTHD = r.umupTHD;
    umloTHD = r.umloTHD;
    YAXISMAX = r.yAxisMax;
    YAXISMIN = r.yAxisMin;
    DimMainToleranceEntries(!r.tolFieldsEnabled);
}

void ResetEvaluationState() {
    umRange = umRangeA = umRangeB = 10000;
    umTeach = umupTHD = umloTHD = 0;
    inForce = ThresholdResult();
    // Makes the next CalcUMThresholds write the faces even if its window equals the cleared one.
    inForceShown = false;
}

}  // namespace kvex
