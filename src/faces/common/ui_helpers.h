// Small control helpers shared by every face: dim, show and read a control.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/platform_panels.h"

namespace kvex {

inline void Dim(int panel, int control, bool dimmed) {
    SetCtrlAttribute(panel, control, ATTR_DIMMED, dimmed ? 1 : 0);
}

inline void Show(int panel, int control, bool visible) {
    SetCtrlAttribute(panel, control, ATTR_VISIBLE, visible ? 1 : 0);
}

inline int ReadInt(int panel, int control) {
    int v = 0;
    GetCtrlVal(panel, control, &v);
    return v;
}

inline double ReadDouble(int panel, int control) {
    double v = 0;
    GetCtrlVal(panel, control, &v);
    return v;
}

// A numeric field as a 32-bit word: saturated instead of overflowing, NaN as 0.
inline int32_t ReadSaturatedI32(int panel, int control) {
    const double v = ReadDouble(panel, control);
    if (v != v) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace kvex
