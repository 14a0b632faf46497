#include "fit/noise_band_cut.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>

namespace ZELM {

namespace {

// A positive float's bits order as its value does, so their top bits bin residuals in order: 16 bins
// per octave. On large fits the median is then selected within its bin alone: a selection over every
// residual of a million-point fit would cost more than the fit's own passes.
constexpr int kBinShift = 19;
constexpr std::size_t kBins = (std::uint32_t(0x7f800000) >> kBinShift) + 1; // up to +infinity

std::uint32_t binOf(float r) {
    return std::bit_cast<std::uint32_t>(r) >> kBinShift;
}

} // namespace

float _NoiseBandCut::cutoff() {
    constexpr float kNone = std::numeric_limits<float>::infinity();
    const std::size_t n = residuals_.size();
    if (n < kLeastNoisyPoints)
        return kNone;
    // Noisy residuals only: NaN ones (points at no finite place) are neither noise nor beyond any band,
    // and those within the coordinates' rounding are no noise.
    const float exact = float(kExactShare * largestCoordinate_);
    const float middle = n < kBinnedFrom ? middleBySelection(exact) : middleByBins(exact);
    if (std::isnan(middle))
        return kNone;
    const float band = float(kScalesToCutoff * kGaussianScale * double(middle));
    const auto beyond = std::size_t(
        std::count_if(residuals_.begin(), residuals_.end(), [band](float r) { return r > band; }));
    if (beyond == 0 || beyond * kLargestStrayShare > n)
        return kNone;
    return band;
}

float _NoiseBandCut::middleBySelection(float exact) {
    const auto noisyEnd =
        std::partition(residuals_.begin(), residuals_.end(), [exact](float r) { return r > exact; });
    const std::size_t noisy = std::size_t(noisyEnd - residuals_.begin());
    if (noisy < kLeastNoisyPoints)
        return std::numeric_limits<float>::quiet_NaN();
    const auto middle = residuals_.begin() + std::ptrdiff_t(noisy / 2);
    std::nth_element(residuals_.begin(), middle, noisyEnd);
    return *middle;
}

float _NoiseBandCut::middleByBins(float exact) {
    std::array<std::size_t, kBins> bins{};
    std::size_t noisy = 0;
    for (const float r : residuals_)
        if (r > exact) {
            ++bins[binOf(r)];
            ++noisy;
        }
    if (noisy < kLeastNoisyPoints)
        return std::numeric_limits<float>::quiet_NaN();
    // The middle noisy residual in ascending order: its bin, then its rank within the bin.
    std::size_t rank = noisy / 2;
    std::uint32_t bin = 0;
    while (rank >= bins[bin])
        rank -= bins[bin++];
    middleBin_.clear();
    middleBin_.reserve(bins[bin]);
    for (const float r : residuals_)
        if (r > exact && binOf(r) == bin)
            middleBin_.push_back(r);
    std::nth_element(middleBin_.begin(), middleBin_.begin() + std::ptrdiff_t(rank), middleBin_.end());
    return middleBin_[rank];
}

} // namespace ZELM
