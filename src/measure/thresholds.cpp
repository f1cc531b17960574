/*
 * Turns the evaluation mode, calibration ranges, teach values and tolerances into the window a
 * value is judged against, with a trend axis in whole millimetres. ComputeThresholds settles the
 * tolerances first, then lets the mode pick reference and axis, and last places the thresholds
 * around that reference. The text and entry functions read only its result, so they describe the
 * same window without looking at the mode again. RangesOfMode stands apart: ComputeThresholds
 * takes umRange from its input and does not derive it. Nothing here keeps state between calls.
 */
#include "measure/thresholds.h"

#include <cmath>
#include <cstdio>

#include "measure/units.h"

namespace kvex {

namespace {
// 32-bit two's-complement arithmetic without overflow checks, but without the
// undefined behaviour of signed overflow either.
int32_t Add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t Floor0(int32_t v) { return v < 0 ? 0 : v; }

// Scales the range by poti/2048 and drops the fraction: range 10000 with poti 1024 gives 5000. A
// poti above 2048 yields more than the range, up to about 32 times, so the result is clamped
// before the cast, which would be undefined outside int32_t.
int32_t PotiTolerance(int32_t range, uint16_t poti) {
    double v = std::trunc(static_cast<double>(range) * poti / 2048.0);
    if (v > 2147483647.0) return 2147483647;
    if (v < -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}
}  // namespace

ModeRanges RangesOfMode(uint16_t evalMode, int32_t ra, int32_t rb, ModeRanges current) {
    ModeRanges r = current;
    switch (evalMode) {
        case kEvalSlave:
            r.umRange = rb;
            break;
        case kEvalMaster:
            r.umRange = ra;
            break;
        case kEvalWidth:
            r.umRange = Add(ra, rb);
            break;
        case kEvalCenter:
        case kEvalDiff:
            r.umRange = Add(ra, rb);
            r.umRangeA = ra;
            r.umRangeB = rb;
            break;
        // An unknown mode measures over the master range, matching the master reference it gets in
        // ComputeThresholds.
        default:
            r.umRange = ra;
            break;
    }
    return r;
}

ThresholdResult ComputeThresholds(const ThresholdInput& in) {
    ThresholdResult out;
    int32_t upper, lower;
    using Ref = ReferenceSource;
    out.tolFieldsEnabled = TolerancesFromParameters(in.hardwareMode);
    if (out.tolFieldsEnabled) {
        upper = in.upperTol;
        lower = in.lowerTol;
    } else {
        // The potentiometer gives one distance for both sides, so this window is symmetric.
        upper = lower = PotiTolerance(in.umRange, in.poti);
    }

    const int32_t S = in.setpoint;
    // How far each teach value lies above the bottom (-) and below the top (+) of its calibrated
    // span. Offset 40000, range 20000 and teach 55000 give 15000 and 5000; a teach value outside
    // the span makes one of them negative.
    const int32_t dAm = Sub(in.teachA, in.offsetA);                  // dA-
    const int32_t dAp = Sub(Add(in.offsetA, in.rangeA), in.teachA);  // dA+
    const int32_t dBm = Sub(in.teachB, in.offsetB);                  // dB-
    const int32_t dBp = Sub(Add(in.offsetB, in.rangeB), in.teachB);  // dB+
    const bool relative = in.measurementMode == 1;
    // The extra 1000 µm lifts the top to the next whole millimetre after the integer division:
    // 60000 becomes 61, and so does 60400.
    const int32_t absTop = Add(Add(in.offsetA, in.rangeA), 1000);

    switch (in.evalMode) {
        case kEvalSlave:
            if (relative) {
                out.umTeach = S;
                // Relative axes cross the distances: the one below the teach value raises the top,
                // the one above it lowers the bottom. S 50000 with distances 15000 and 5000 gives
                // 45 to 66. The reference keeps its default, Setpoint.
                out.yAxisMax = Add(Add(S, 1000), dBm) / 1000;
                out.yAxisMin = Floor0(Sub(S, dBp) / 1000);
            } else {
                out.reference = Ref::TeachSlave;
                out.umTeach = in.teachB;
                out.yAxisMax = Add(Add(in.offsetB, in.rangeB), 1000) / 1000;
                out.yAxisMin = in.offsetB / 1000;
            }
            break;
        case kEvalMaster:
            if (relative) {
                out.umTeach = S;
                out.yAxisMax = Add(Add(S, 1000), dAm) / 1000;
                out.yAxisMin = Floor0(Sub(S, dAp) / 1000);
            } else {
                out.reference = Ref::TeachMaster;
                out.umTeach = in.teachA;
                out.yAxisMax = absTop / 1000;
                out.yAxisMin = in.offsetA / 1000;
            }
            break;
        case kEvalWidth:  // always around the setpoint
            out.umTeach = S;
            out.yAxisMax = Add(Add(Add(S, 1000), dAm), dBm) / 1000;
            out.yAxisMin = Floor0(Sub(S, Add(dAp, dBp)) / 1000);
            break;
        case kEvalCenter:  // always around the setpoint
            out.umTeach = S;
            // Unlike in width mode, the slave's distances swap sides here: dB+ raises the top and
            // dB- lowers the bottom.
            out.yAxisMax = Add(Add(Add(S, 1000), dAm), dBp) / 1000;
            out.yAxisMin = Floor0(Sub(S, Add(dAp, dBm)) / 1000);
            break;
        case kEvalDiff:
            if (relative) {
                out.umTeach = S;
                out.yAxisMax = Add(Add(Add(S, 1000), dAm), dBp) / 1000;
                out.yAxisMin = Floor0(Sub(S, Add(dAp, dBm)) / 1000);
            } else {
                out.reference = Ref::Zero;
                out.umTeach = 0;
                out.yAxisMax = Add(Add(dAm, dBp), 1000) / 1000;
                out.yAxisMin = Floor0(Sub(0, Add(dAp, dBm)) / 1000);
            }
            break;
        // Modes above 4 behave as master when absolute; when relative, the axis spans S plus and
        // minus half the master range, whatever the teach value.
        default: {
            // Half the master range by an unsigned shift.
            const int32_t halfRA = static_cast<int32_t>(static_cast<uint32_t>(in.rangeA) >> 1);
            if (relative) {
                out.umTeach = S;
                out.yAxisMax = Add(Add(S, 1000), halfRA) / 1000;
                out.yAxisMin = Floor0(Sub(S, halfRA) / 1000);
            } else {
                out.reference = Ref::TeachMaster;
                out.umTeach = in.teachA;
                out.yAxisMax = absTop / 1000;
                out.yAxisMin = in.offsetA / 1000;
            }
            break;
        }
    }

    out.upperTol = upper;
    out.lowerTol = lower;
    // Must follow the switch, which sets umTeach. Teach 55000 with 5000 on both sides gives 60000
    // and 50000.
    out.umupTHD = Add(out.umTeach, upper);
    out.umloTHD = Sub(out.umTeach, lower);
    return out;
}

namespace {

// µm as mm with three decimals, from the integer so no rounding creeps in.
std::string Mm(int64_t um) {
    // The sign is printed separately because the whole part of -500 µm is 0, which would lose it;
    // the result is "-0.500".
    const int64_t whole = um < 0 ? -um : um;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%lld.%03lld", um < 0 ? "-" : "",
                  static_cast<long long>(whole / 1000), static_cast<long long>(whole % 1000));
    return buf;
}

}  // namespace

const char* ReferenceSourceName(ReferenceSource s) {
    switch (s) {
        case ReferenceSource::Setpoint:
            return "SETPOINT";
        case ReferenceSource::TeachMaster:
            return "TEACH M";
        case ReferenceSource::TeachSlave:
            return "TEACH S";
        case ReferenceSource::Zero:
            return "ZERO";
    }
    // Reached only by a value outside the enumerators. The text builders append this result to
    // strings, so it must not be null.
    return "";
}

const char* ToleranceSourceName(bool fromParameters) { return fromParameters ? "TOL" : "POTI"; }

std::string WindowInForceText(const ThresholdResult& r) {
    // The tolerances are distances, taken as unsigned like the entries that hold them.
    const int64_t up = static_cast<uint32_t>(r.upperTol);
    const int64_t lo = static_cast<uint32_t>(r.lowerTol);
    std::string source;
    // One number is enough here, since ComputeThresholds sets both distances equal for the
    // potentiometer.
    if (!r.tolFieldsEnabled)
        source = std::string(ToleranceSourceName(false)) + " +/-" + Mm(up);
    else
        source = std::string(ToleranceSourceName(true)) + " +" + Mm(up) + "/-" + Mm(lo);
    return "REF " + Mm(r.umTeach) + " " + ReferenceSourceName(r.reference) + "  UP " +
           Mm(r.umupTHD) + "  LO " + Mm(r.umloTHD) + " " + source;
}

// At most one of the three reference entries is in use, and none when the reference is Zero. A
// teach value reported as unused can still shape the axis range.
UnusedEntries EntriesNotInForce(const ThresholdResult& r) {
    UnusedEntries u;
    u.setpoint = r.reference != ReferenceSource::Setpoint;
    u.teachMaster = r.reference != ReferenceSource::TeachMaster;
    u.teachSlave = r.reference != ReferenceSource::TeachSlave;
    u.tolerances = !r.tolFieldsEnabled;
    return u;
}

}  // namespace kvex
