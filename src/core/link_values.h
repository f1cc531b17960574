// Typed values the link hands to its observers with each report. Plain data: they
// carry what a reply brought, so that no observer has to read it back from the records.
#pragma once

#include <cstdint>
#include <string>

namespace kvex {

// One sensor's share of a measured sample.
struct SensorReading {
    uint16_t edge = 0;          // edge position, virtual pixels (Aval / Bval)
    uint16_t edges = 0;         // edges found (edcntA / edcntB)
    uint16_t peakWidth = 0;     // peakwA / peakwB
    uint16_t dynamicPower = 0;  // dynpowA / dynpowB
    uint16_t teachPixel = 0;    // the set's Teach-Value [pix] as the sensor reports it
    int32_t um = 0;             // measured value, µm (umValA / umValB)
    int32_t umTeach = 0;        // teach value, µm (umTeachA / umTeachB)
};

// One measured sample: the values after the reply to `command` (8, 18 or 19) was taken.
// A reply carries only some of them; the others are the latest the sensors reported.
struct Sample {
    int command = 0;
    SensorReading master, slave;
    uint16_t evaluatedPixel = 0;   // Mvalue
    int32_t umValue = 0;           // the evaluated measured value, µm
    int32_t umMax = 0, umMin = 0;  // extremes held by the sensor
    uint16_t poti = 0;             // housing potentiometer
    uint16_t instate = 0;          // input state flags
    double takenAt = 0;            // Timer() when the reply was taken
};

// One video cycle: both sensors' 128 video samples, the virtual-pixel position of each
// sample and the video full scale in use.
struct VideoCycle {
    static constexpr int kSamples = 128;
    uint16_t master[kSamples] = {};
    uint16_t slave[kSamples] = {};
    double pixel[kSamples] = {};
    uint16_t fullScale = 0;
};

}  // namespace kvex
