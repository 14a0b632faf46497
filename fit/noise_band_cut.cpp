#include "fit/noise_band_cut.h"

#include <algorithm>
#include <limits>

namespace ZELM {

float _NoiseBandCut::cutoff() {
    constexpr float kNone = std::numeric_limits<float>::infinity();
    const std::size_t n = residuals_.size();
    if (n < kLeastNoisyPoints)
        return kNone;
    // NaN residuals (points at no finite place) are neither noise nor beyond any band.
    const auto noisyEnd =
        std::partition(residuals_.begin(), residuals_.end(), [](float r) { return r >= 0.0f; });
    if (noisyEnd == residuals_.begin())
        return kNone;
    const float exact = float(kExactShare * largestCoordinate_);
    const auto exactEnd =
        std::partition(residuals_.begin(), noisyEnd, [exact](float r) { return r <= exact; });
    const std::size_t noisy = std::size_t(noisyEnd - exactEnd);
    if (noisy < kLeastNoisyPoints)
        return kNone;
    const auto middle = exactEnd + std::ptrdiff_t(noisy / 2);
    std::nth_element(exactEnd, middle, noisyEnd);
    const float band = float(kScalesToCutoff * kGaussianScale * double(*middle));
    const auto beyond = std::size_t(std::count_if(middle, noisyEnd, [band](float r) { return r > band; }));
    if (beyond == 0 || beyond * kLargestStrayShare > n)
        return kNone;
    return band;
}

} // namespace ZELM
