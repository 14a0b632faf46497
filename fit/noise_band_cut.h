#pragma once

// The closing step of every robust fit. A robust fit keeps whatever lies within its fixed threshold,
// which is set for the worst scanner and part; on a scan whose noise is a few micrometres, stray
// points a tenth of a millimetre or more off the surface (reflections, multipath, dust) are kept and
// pull the result. Once a fit has converged, the points it kept show their own noise: a robust scale
// (1.4826 times the median absolute residual, the sigma of Gaussian noise) whose multiple bounds the
// band that holds the surface. The points beyond the band are set aside and the fit is made once more.
//
// What the step does not do:
// - Cut genuine noise tails: scans hold up to some 10^5 points, and 5 scales is the least multiple that
//   no Gaussian sample of that size reaches.
// - Collapse on exact data: residuals within the rounding of the points' coordinates (2^-40 of the
//   largest, thousands of times what a residual's arithmetic rounds) are no noise and take no part in
//   the scale; with fewer than kLeastNoisyPoints noisy residuals there is no scale and nothing is cut.
//   Bounded rounding (coordinates stored in single precision) never reaches 5 scales of itself either.
// - Separate surfaces: where many points lie beyond the band (more than one in kLargestStrayShare), the
//   kept points hold a second surface rather than strays, and cutting it is the kind's business.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/math_vector.h"

namespace ZELM {

class _NoiseBandCut {
public:
    static constexpr double kScalesToCutoff = 5.0;
    static constexpr double kGaussianScale = 1.4826; // sigma of Gaussian noise per median |residual|
    static constexpr double kExactShare = 0x1p-40;   // of the largest coordinate
    static constexpr std::size_t kLeastNoisyPoints = 10;
    // From this many residuals the median is selected within its bin of a histogram of their bits; below,
    // clearing the bins costs more than they save.
    static constexpr std::size_t kBinnedFrom = 16384;
    static constexpr std::size_t kLargestStrayShare = 25; // at most one point in 25 beyond the band

    // `expected`: about how many residuals will be taken (one allocation for the whole fit).
    explicit _NoiseBandCut(std::size_t expected = 0) { reserve(expected); }

    // A residual (either sign) of a point the fit kept, at the given place.
    void take(double residual, const MathVector& place) {
        if (size_ == capacity_)
            reserve(2 * capacity_ + 64);
        residuals_[size_++] = float(std::fabs(residual)); // no branch: signs of noise are random
        const double largest = std::max({std::fabs(place.x), std::fabs(place.y), std::fabs(place.z)});
        largestCoordinate_ = largest > largestCoordinate_ ? largest : largestCoordinate_;
    }

    // Nothing taken, the room kept.
    void clear() {
        size_ = 0;
        largestCoordinate_ = 0.0;
    }

    // Room for up to `most` residuals written in one go; `took` then keeps the first `count` of them and
    // the largest coordinate of their places (as take() would). The room is not cleared first: a walk
    // writes every place it may keep.
    float* room(std::size_t most) {
        if (most > capacity_ - size_)
            reserve(std::max(size_ + most, 2 * capacity_));
        taking_ = size_;
        return residuals_.get() + size_;
    }
    void took(std::size_t count, double largestCoordinate) {
        size_ = taking_ + count;
        largestCoordinate_ = largestCoordinate > largestCoordinate_ ? largestCoordinate : largestCoordinate_;
    }

    // The band: a point whose |residual| (in single precision) is greater than it is set aside. Infinite
    // when nothing is to be cut: no scale, nothing beyond the band, or too much beyond it for strays.
    float cutoff();

    std::size_t taken() const { return size_; }

private:
    // Room for `capacity` residuals, those taken kept.
    void reserve(std::size_t capacity);

    float* begin() { return residuals_.get(); }
    float* end() { return residuals_.get() + size_; }

    // The middle of the residuals greater than `exact` in ascending order; NaN with fewer than
    // kLeastNoisyPoints of them. By bins, the histogram of those residuals is left in bins_.
    float middleBySelection(float exact);
    float middleByBins(float exact);

    // How many residuals are greater than the band; by bins, from the histogram middleByBins left.
    std::size_t countBeyond(float band);
    std::size_t countBeyondByBins(float band);

    // Not cleared by the room, nor when more is reserved: a fit's walk fills it and reads only what it wrote.
    std::unique_ptr<float[]> residuals_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::vector<std::size_t> bins_; // the histogram of the noisy residuals, when taken by bins
    std::vector<float> middleBin_;  // the residuals of the histogram bin that holds the median
    double largestCoordinate_ = 0.0;
    std::size_t taking_ = 0; // where the room began
};

} // namespace ZELM
