/*
 * Sizes the zoomed trend band in steps, so that it changes only when the value crosses a limit.
 */
#include "measure/zoom_band.h"

namespace kvex {

ZoomBand ComputeZoomBand(int32_t reference, int32_t upperThd, int32_t lowerThd, int32_t value) {
    // 64-bit so that extreme thresholds cannot overflow the band.
    const int64_t r = reference, v = value;
    const int64_t du = static_cast<int64_t>(upperThd) - r;
    const int64_t dl = r - static_cast<int64_t>(lowerThd);
    const int64_t t = du > dl ? du : dl;

    // Reference 55000 with thresholds 60000 and 50000 gives t 5000: value 64000 shows 45000 to
    // 65000, value 66000 shows 35000 to 75000.
    if (v >= r - 2 * t && v <= r + 2 * t) return {r - 2 * t, r + 2 * t};

    ZoomBand b{r - 4 * t, r + 4 * t};
    if (v > r + 4 * t) b.topUm = r + 5 * t;
    if (v < r - 4 * t) b.bottomUm = r - 5 * t;
    return b;
}

}  // namespace kvex
