/*
 * Holds the active mode's measuring ranges and the window in force as globals, derived from the
 * parameter and calibration records. SelectModeRanges has to run after a change of mode or
 * calibration, because the evaluation takes the stored umRange as it is. EvaluateWindow gathers
 * the inputs, computes the window and leaves it in the globals for the other users.
 */
#include "link/evaluation.h"

#include "core/records.h"

namespace kvex {

int32_t umRange = 10000, umRangeA = 10000, umRangeB = 10000;
int32_t umTeach = 0, umupTHD = 0, umloTHD = 0;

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

// The mode passed in does not update umRange, so it should be the one last given to
// SelectModeRanges.
ThresholdResult EvaluateWindow(uint16_t evalMode) {
    const ThresholdResult r = ComputeThresholds(CurrentThresholdInput(evalMode));
    umTeach = r.umTeach;
    umupTHD = r.umupTHD;
    umloTHD = r.umloTHD;
    return r;
}

void ResetEvaluationRanges() {
    umRange = umRangeA = umRangeB = 10000;
    umTeach = umupTHD = umloTHD = 0;
}

}  // namespace kvex
