// The zoomed millimetre view of the trend: a band around the reference sized by
// the larger tolerance, widened when the value leaves it.
#pragma once

#include <cstdint>

namespace kvex {

struct ZoomBand {
    int64_t bottomUm = 0;
    int64_t topUm = 0;
};

// reference R = umTeach, thresholds from CalcUMThresholds, value v = umValue.
// t is the larger of the two tolerance distances (the lower one when equal).
// Inside R +- 2t the band is R +- 2t; otherwise R +- 4t, and a value beyond
// R +- 4t pushes that side out to R +- 5t whichever tolerance gave t.
ZoomBand ComputeZoomBand(int32_t reference, int32_t upperThd, int32_t lowerThd, int32_t value);

}  // namespace kvex
