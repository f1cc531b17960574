// Unit rules between the sensor's µm / virtual pixels and the millimetres the
// operator reads and enters. Every display converts through these.
#pragma once

#include <cstdint>

namespace kvex {

// Measured values (umValue, umValA, umValB, umMax, umMin) are signed.
inline double UmToMm(int32_t um) { return static_cast<double>(um) / 1000.0; }

// Tolerance, setpoint and teach-value fields are shown unsigned: never negative.
inline double StoredUmToMm(int32_t um) {
    return static_cast<double>(static_cast<uint32_t>(um)) / 1000.0;
}

// Entered mm to µm, truncated toward zero (1.2345 mm -> 1234 µm). A negative or
// oversized entry saturates at 0 / UINT32_MAX instead of wrapping.
uint32_t MmToUm(double mm);

// Tolerance width in virtual pixels: truncate(N * tol / range). A zero range gives
// 0; results outside 0..65535 saturate.
uint16_t TolToPixels(uint16_t ccdvirtpixel, uint32_t tolUm, int32_t rangeUm);

// Width from the potentiometer (full scale 2048): truncate(N * poti / 2048.0).
uint16_t PotiToPixels(uint16_t ccdvirtpixel, uint16_t poti);

// Video threshold percent to converter counts, integer arithmetic.
inline uint16_t VideoThresholdCounts(uint16_t percent, uint16_t adcmax) {
    return static_cast<uint16_t>(static_cast<uint32_t>(percent) * adcmax / 100u);
}

// Tolerances come from the parameter set in hardware modes 0 and 2, otherwise
// from the potentiometer on the housing.
inline bool TolerancesFromParameters(uint16_t hardwareMode) {
    return hardwareMode == 0 || hardwareMode == 2;
}

// A value on a threshold is still inside.
inline bool IsOutOfTolerance(int32_t v, int32_t upperThd, int32_t lowerThd) {
    return v > upperThd || v < lowerThd;
}

}  // namespace kvex
