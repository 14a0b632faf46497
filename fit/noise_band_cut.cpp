#include "fit/noise_band_cut.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <span>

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

void _NoiseBandCut::reserve(std::size_t capacity) {
    if (capacity <= capacity_)
        return;
    // Not value-initialised: clearing a million-point fit's room would cost a pass of its own.
    auto larger = std::make_unique_for_overwrite<float[]>(capacity);
    std::copy(begin(), end(), larger.get());
    residuals_ = std::move(larger);
    capacity_ = capacity;
}

float _NoiseBandCut::cutoff() {
    constexpr float kNone = std::numeric_limits<float>::infinity();
    const std::size_t n = size_;
    if (n < kLeastNoisyPoints)
        return kNone;
    // Noisy residuals only: NaN ones (points at no finite place) are neither noise nor beyond any band,
    // and those within the coordinates' rounding are no noise.
    const float exact = float(kExactShare * largestCoordinate_);
    const bool binned = n >= kBinnedFrom;
    const float middle = binned ? middleByBins(exact) : middleBySelection(exact);
    if (std::isnan(middle))
        return kNone;
    const float band = float(kScalesToCutoff * kGaussianScale * double(middle));
    const std::size_t beyond = binned ? countBeyondByBins(band) : countBeyond(band);
    if (beyond == 0 || beyond * kLargestStrayShare > n)
        return kNone;
    return band;
}

std::size_t _NoiseBandCut::countBeyond(float band) {
    return std::size_t(std::count_if(begin(), end(), [band](float r) { return r > band; }));
}

// The band lies above the middle, so above every residual that is not noisy: the bins above the band's
// own hold only residuals beyond it, and those below none. Only a band whose bin holds residuals asks
// for a count of them all.
std::size_t _NoiseBandCut::countBeyondByBins(float band) {
    const std::uint32_t bandBin = binOf(band);
    if (bins_[bandBin] != 0)
        return countBeyond(band);
    std::size_t beyond = 0;
    for (std::uint32_t bin = bandBin + 1; bin < kBins; ++bin)
        beyond += bins_[bin];
    return beyond;
}

float _NoiseBandCut::middleBySelection(float exact) {
    float* const noisyEnd = std::partition(begin(), end(), [exact](float r) { return r > exact; });
    const std::size_t noisy = std::size_t(noisyEnd - begin());
    if (noisy < kLeastNoisyPoints)
        return std::numeric_limits<float>::quiet_NaN();
    float* const middle = begin() + noisy / 2;
    std::nth_element(begin(), middle, noisyEnd);
    return *middle;
}

float _NoiseBandCut::middleByBins(float exact) {
    bins_.assign(kBins, 0);
    std::vector<std::size_t>& bins = bins_;
    std::size_t noisy = 0;
    for (const float r : std::span(begin(), end()))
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
    for (const float r : std::span(begin(), end()))
        if (r > exact && binOf(r) == bin)
            middleBin_.push_back(r);
    std::nth_element(middleBin_.begin(), middleBin_.begin() + std::ptrdiff_t(rank), middleBin_.end());
    return middleBin_[rank];
}

} // namespace ZELM
