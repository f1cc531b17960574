// What the two bar graphs show for one reply: cursor positions, edge bars, the
// tolerance widths and, per evaluation mode, the setpoint markers and tolerance
// bands. Pure: the drawing (desktop and touch face) only carries it out.
#pragma once

#include <cstdint>

namespace kvex {

// Value shown in the main field and used for the tolerance colour: the held
// maximum in Analog-Out-Mode 1, the minimum in mode 2, else the current value.
int32_t DisplayedValue(uint16_t analogOutMode, int32_t value, int32_t max, int32_t min);

// The evaluated pixel as the tolerance window takes it: in CENTER and DIFF (it runs
// 0..2N there) anything above 2N - 1 counts as 2N; other modes take it as it came.
uint16_t LimitedEvaluatedPixel(uint16_t evalMode, uint16_t mvalue, uint16_t n);

struct TolWidths {
    uint16_t tolUp = 0;
    uint16_t tolLo = 0;
};

struct TolWidthInput {
    uint16_t ccdvirtpixel = 4096;
    uint16_t evalMode = 1;
    uint16_t hardwareMode = 1;
    int32_t upperTol = 0, lowerTol = 0;  // µm, taken as unsigned
    uint16_t poti = 0;
    int32_t umRange = 0, umRangeA = 0, umRangeB = 0;
};

// Tolerance widths in virtual pixels (CENTER/DIFF scale each side by its own
// sensor's range; the potentiometer gives the same width on both sides).
TolWidths ToleranceWidths(const TolWidthInput& in);

// Edge cursor: 0 is raised to 1, anything above N lowered to N.
uint16_t ClampCursor(uint16_t pos, uint16_t ccdvirtpixel);

struct BarSpan {
    int x1 = 0;
    int x2 = 0;
};

// Red edge bar around the edge position, half the peak width either side
// (integer halving); the left end may be negative.
BarSpan EdgeBar(uint16_t pos, uint16_t peakWidth);

// Band bound correction: a negative left end becomes 1, a right end beyond N - 1
// becomes N. Nothing else is touched (a mirrored band stays mirrored).
BarSpan CorrectBand(BarSpan band, uint16_t ccdvirtpixel);

enum class MarkerAction { Unchanged, Hide, Show };

struct Marker {
    MarkerAction action = MarkerAction::Unchanged;
    double x = 0;
    double y = 0;
};

struct GraphPlan {
    Marker marker;  // cursor 2 (setpoint marker)
    bool hasBand = false;
    BarSpan band;  // already corrected where the mode calls for it
};

struct TolWindowInput {
    uint16_t evalMode = 1;
    uint16_t posA = 0, posB = 0;            // clamped cursor positions
    uint16_t tolUp = 0, tolLo = 0;          // pixels
    uint16_t ccdvirtpixel = 4096;           // N
    uint16_t teachPixA = 0, teachPixB = 0;  // TPA, TPB
    uint16_t measurementMode = 0;
    uint16_t edcntA = 0, edcntB = 0;
    uint16_t mvalue = 0;  // M; CENTER/DIFF treat N as its zero point
};

struct TolWindowPlan {
    GraphPlan master;
    GraphPlan slave;
    uint16_t mvalue = 0;  // M after the 2N limit (CENTER/DIFF); unchanged otherwise
    int widthShift = 0;   // h in WIDTH
};

TolWindowPlan PlanTOLWindow(const TolWindowInput& in);

}  // namespace kvex
