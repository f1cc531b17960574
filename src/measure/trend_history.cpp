/*
 * Builds trend samples, shifts them through a flat array that the caller owns, and picks the
 * limits of the graph's y axis. MakeTrendSample takes the extreme as given, and ChosenExtreme is
 * the rule for selecting it.
 */
#include "measure/trend_history.h"

#include <algorithm>

#include "measure/units.h"
#include "measure/zoom_band.h"

namespace kvex {

int32_t ChosenExtreme(uint16_t analogOutMode, int32_t value, int32_t max, int32_t min) {
    switch (analogOutMode) {
        case 1:
            return max;
        case 2:
        case 3:
            return min;
        default:
            return value;
    }
}

TrendSample MakeTrendSample(int32_t teach, int32_t value, int32_t extreme, int32_t upperThd,
                            int32_t lowerThd, uint16_t aval, uint16_t bval) {
    return {{UmToMm(teach), UmToMm(value), UmToMm(extreme), UmToMm(upperThd), UmToMm(lowerThd),
             static_cast<double>(aval), static_cast<double>(bval)}};
}

// The array must hold kTrendValues doubles. The ranges overlap, which std::copy allows because the
// destination starts before the source; copying the new sample first would overwrite the newest
// one before it had moved.
void AppendTrendSample(double* history, const TrendSample& s) {
    // The oldest sample goes; the newest takes the last place.
    std::copy(history + kTrendTraces, history + kTrendValues, history);
    std::copy(s.v, s.v + kTrendTraces, history + kTrendValues - kTrendTraces);
}

TrendAxis TrendYAxis(int graphType, bool zoomOn, uint16_t ccdvirtpixel, int32_t yAxisMin,
                     int32_t yAxisMax, int32_t reference, int32_t upperThd, int32_t lowerThd,
                     int32_t value) {
    if (graphType == 0) return {0.0, static_cast<double>(ccdvirtpixel), true};
    if (!zoomOn) return {static_cast<double>(yAxisMin), static_cast<double>(yAxisMax), false};
    // The band comes back in µm, while the axis is in mm.
    const ZoomBand b = ComputeZoomBand(reference, upperThd, lowerThd, value);
    return {static_cast<double>(b.bottomUm) / 1000.0, static_cast<double>(b.topUm) / 1000.0, false};
}

}  // namespace kvex
