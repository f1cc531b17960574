#include "measure/units.h"

#include <cmath>
#include <limits>

namespace kvex {

namespace {
// Truncates toward zero and saturates: a plain cast of an out-of-range double is
// undefined, and calibration data can be inconsistent.
template <typename T>
T TruncSaturate(double v) {
    if (std::isnan(v)) return 0;
    v = std::trunc(v);
    if (v <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (v >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}
}  // namespace

uint32_t MmToUm(double mm) { return TruncSaturate<uint32_t>(mm * 1000.0); }

uint16_t TolToPixels(uint16_t ccdvirtpixel, uint32_t tolUm, int32_t rangeUm) {
    if (rangeUm == 0) return 0;
    return TruncSaturate<uint16_t>(static_cast<double>(ccdvirtpixel) * tolUm / rangeUm);
}

uint16_t PotiToPixels(uint16_t ccdvirtpixel, uint16_t poti) {
    return TruncSaturate<uint16_t>(static_cast<double>(ccdvirtpixel) * poti / 2048.0);
}

}  // namespace kvex
