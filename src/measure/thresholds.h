// Reference value, tolerance thresholds and trend-axis range of the active
// evaluation mode, and the mode's measuring ranges.
#pragma once

#include <cstdint>
#include <string>

namespace kvex {

enum EvalMode : uint16_t {
    kEvalSlave = 0,
    kEvalMaster = 1,
    kEvalWidth = 2,
    kEvalCenter = 3,
    kEvalDiff = 4
};

struct ModeRanges {
    int32_t umRange = 0;
    int32_t umRangeA = 0;
    int32_t umRangeB = 0;
};

// Ranges of a mode from the master (ra) and slave (rb) calibration ranges; the
// A/B ranges change only in CENTER and DIFF, so the current ones are carried in.
ModeRanges RangesOfMode(uint16_t evalMode, int32_t ra, int32_t rb, ModeRanges current);

struct ThresholdInput {
    uint16_t evalMode = 1;
    uint16_t hardwareMode = 1;
    uint16_t measurementMode = 0;
    int32_t upperTol = 0, lowerTol = 0;  // taken as unsigned
    int32_t setpoint = 0;                // S
    int32_t teachA = 0, teachB = 0;      // TA, TB
    int32_t rangeA = 0, offsetA = 0;     // RA, OA
    int32_t rangeB = 0, offsetB = 0;     // RB, OB
    uint16_t poti = 0;
    int32_t umRange = 0;
};

// Where the reference of the window in force comes from.
enum class ReferenceSource { Setpoint, TeachMaster, TeachSlave, Zero };

struct ThresholdResult {
    int32_t umTeach = 0;
    ReferenceSource reference = ReferenceSource::Setpoint;
    int32_t upperTol = 0, lowerTol = 0;  // the distances added to and taken from umTeach
    int32_t umupTHD = 0;
    int32_t umloTHD = 0;
    int32_t yAxisMax = 0;  // whole mm
    int32_t yAxisMin = 0;
    bool tolFieldsEnabled = false;  // tolerances from the parameter set
};

// Pure: no globals, no platform calls.
ThresholdResult ComputeThresholds(const ThresholdInput& in);

// The window a value is judged against, as one line for the faces, values in mm:
// "REF 55.000 TEACH M  UP 60.000  LO 50.000 POTI +/-5.000"; the tolerances read
// "TOL +0.150/-0.100" when they come from the parameter set.
std::string WindowInForceText(const ThresholdResult& r);
// The sources by the names the faces and the exports give them.
const char* ReferenceSourceName(ReferenceSource s);    // SETPOINT, TEACH M, TEACH S, ZERO
const char* ToleranceSourceName(bool fromParameters);  // TOL or POTI

// The entry fields whose values the window in force does not use.
struct UnusedEntries {
    bool setpoint = false;
    bool teachMaster = false;
    bool teachSlave = false;
    bool tolerances = false;
};
UnusedEntries EntriesNotInForce(const ThresholdResult& r);

}  // namespace kvex
