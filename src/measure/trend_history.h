// History of the trend graphs (desktop and touch face draw from the same one):
// 100 samples of 7 traces, interleaved per sample, oldest first.
#pragma once

#include <cstdint>

namespace kvex {

constexpr int kTrendTraces = 7;
constexpr int kTrendSamples = 100;
constexpr int kTrendValues = kTrendTraces * kTrendSamples;

// Trace 3: the extreme chosen by Analog-Out-Mode (1 maximum, 2 and 3 minimum,
// else the current value).
int32_t ChosenExtreme(uint16_t analogOutMode, int32_t value, int32_t max, int32_t min);

struct TrendSample {
    double v[kTrendTraces] = {};
};

// Traces 1..5 in mm (signed), 6 and 7 in virtual pixels.
TrendSample MakeTrendSample(int32_t teach, int32_t value, int32_t extreme, int32_t upperThd,
                            int32_t lowerThd, uint16_t aval, uint16_t bval);

// Drops the oldest sample and appends `s` as the newest.
void AppendTrendSample(double* history, const TrendSample& s);

struct TrendAxis {
    double min = 0;
    double max = 0;
    bool pixelView = false;  // no decimals, pixel axis name
};

// Left y axis of the trend: the pixel view spans the CCD line, the mm view the
// y range of the thresholds, or the zoom band when zoom is on.
TrendAxis TrendYAxis(int graphType, bool zoomOn, uint16_t ccdvirtpixel, int32_t yAxisMin,
                     int32_t yAxisMax, int32_t reference, int32_t upperThd, int32_t lowerThd,
                     int32_t value);

}  // namespace kvex
