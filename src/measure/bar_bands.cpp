/*
 * Works out what the two bar graphs show and returns it as plain values, keeping no state between
 * calls. The widths from ToleranceWidths and the positions from ClampCursor are inputs to
 * PlanTOLWindow, which chooses markers and bands by evaluation mode. A mode it doesn't know yields
 * a plan with no bands and both markers Unchanged.
 */
#include "measure/bar_bands.h"

#include "measure/thresholds.h"
#include "measure/units.h"

namespace kvex {

int32_t DisplayedValue(uint16_t analogOutMode, int32_t value, int32_t max, int32_t min) {
    switch (analogOutMode) {
        case 1:
            return max;
        case 2:
            return min;
        default:
            return value;
    }
}

uint16_t LimitedEvaluatedPixel(uint16_t evalMode, uint16_t mvalue, uint16_t n) {
    if (evalMode != 3 && evalMode != 4) return mvalue;  // CENTER, DIFF
    const int m = mvalue;
    // The sum is done in int, so 2 * n cannot wrap at 16 bits. With N 4096, 8191 passes as it is
    // and 8193 becomes 8192.
    if (m > n && m > 2 * n - 1) return static_cast<uint16_t>(2 * n > 0xFFFF ? 0xFFFF : 2 * n);
    return mvalue;
}

TolWidths ToleranceWidths(const TolWidthInput& in) {
    TolWidths w;
    if (TolerancesFromParameters(in.hardwareMode)) {
        const bool perSensor = in.evalMode == kEvalCenter || in.evalMode == kEvalDiff;
        // In CENTER and DIFF the upper tolerance is scaled by sensor A's range and the lower by
        // sensor B's.
        w.tolUp = TolToPixels(in.ccdvirtpixel, static_cast<uint32_t>(in.upperTol),
                              perSensor ? in.umRangeA : in.umRange);
        w.tolLo = TolToPixels(in.ccdvirtpixel, static_cast<uint32_t>(in.lowerTol),
                              perSensor ? in.umRangeB : in.umRange);
    } else {
        w.tolUp = w.tolLo = PotiToPixels(in.ccdvirtpixel, in.poti);
    }
    return w;
}

uint16_t ClampCursor(uint16_t pos, uint16_t ccdvirtpixel) {
    if (pos == 0) return 1;
    if (pos > ccdvirtpixel) return ccdvirtpixel;
    return pos;
}

BarSpan EdgeBar(uint16_t pos, uint16_t peakWidth) {
    // A width of 7 at position 100 gives 97 to 103, the odd pixel being dropped.
    const int half = peakWidth / 2;
    return {pos - half, pos + half};
}

BarSpan CorrectBand(BarSpan band, uint16_t ccdvirtpixel) {
    const int n = ccdvirtpixel;
    // With N 4096, a band from -5 to 5000 becomes 1 to 4096, while a left end of 0 stays 0.
    if (band.x1 < 0) band.x1 = 1;
    if (band.x2 > n - 1) band.x2 = n;
    return band;
}

namespace {
Marker Show(double x, double y) { return {MarkerAction::Show, x, y}; }
Marker Hide() { return {MarkerAction::Hide, 0, 0}; }

GraphPlan Band(int x1, int x2, uint16_t n) { return {Marker{}, true, CorrectBand({x1, x2}, n)}; }
}  // namespace

TolWindowPlan PlanTOLWindow(const TolWindowInput& in) {
    TolWindowPlan p;
    p.mvalue = in.mvalue;
    const uint16_t n = in.ccdvirtpixel;
    const int tpa = in.teachPixA, tpb = in.teachPixB;
    const int up = in.tolUp, lo = in.tolLo;
    const bool relative = in.measurementMode == 1;

    switch (in.evalMode) {
        case kEvalSlave:
            // Band() replaces the whole GraphPlan, marker included, so the marker has to be set
            // after it. In relative mode the ends swap sides: taught 100 with lo 20 and up 30
            // gives 120 to 70.
            p.slave = relative ? Band(tpb + lo, tpb - up, n) : Band(tpb - lo, tpb + up, n);
            p.master.marker = Hide();
            p.slave.marker = Show(tpb, 0.25);
            break;
        case kEvalMaster:
            p.master = relative ? Band(tpa + lo, tpa - up, n) : Band(tpa - lo, tpa + up, n);
            p.master.marker = Show(tpa, 0.25);
            p.slave.marker = Hide();
            break;
        case kEvalWidth:
            if (in.edcntA > 0 && in.edcntB > 0) {
                // The difference between taught and current sum of positions is
                // split equally between both sides.
                const int h = ((tpa + tpb) - (in.posA + in.posB)) / 2;
                // Taught 1000 and 3000 with edges at 1010 and 3030 give h = -20, so the setpoints
                // are 990 and 3010 and their sum is the taught 4000 again. An odd difference is
                // cut towards zero.
                p.widthShift = h;
                const int ma = in.posA + h, mb = in.posB + h;
                p.master = Band(ma - up, ma + lo, n);
                p.slave = Band(mb - up, mb + lo, n);
                p.master.marker = Show(ma, 0.25);
                p.slave.marker = Show(mb, 0.25);
            } else {
                // Without an edge on both sides the bands stay at the taught positions, and the
                // markers are left Unchanged.
                p.master = Band(tpa - up, tpa + lo, n);
                p.slave = Band(tpb - up, tpb + lo, n);
            }
            break;
        case kEvalCenter:
        case kEvalDiff: {
            // Mvalue runs 0..2N with N as its zero point.
            int m = in.mvalue;
            // With N 4096, M 5000 puts the master marker at 904 and M 3000 the slave marker at
            // 1096. Only one side shows at a time, and at M = N neither does.
            if (m > n) {
                if (m > 2 * n - 1) {
                    // Limits the marker to N, the right end of the bar.
                    m = 2 * n;
                    p.mvalue = LimitedEvaluatedPixel(in.evalMode, in.mvalue, n);
                }
                p.master.marker = Show(m - n, 0.75);
                p.slave.marker = Hide();
            } else if (m < n) {
                p.master.marker = Hide();
                p.slave.marker = Show(n - m, 0.75);
            } else {
                p.master.marker = Hide();
                p.slave.marker = Hide();
            }
            // Deviation bands start at the left end, uncorrected.
            p.master.hasBand = true;
            p.master.band = {1, up};
            p.slave.hasBand = true;
            p.slave.band = {1, lo};
            break;
        }
        default:
            break;
    }
    return p;
}

}  // namespace kvex
