/*
 * Averages each scan point with its neighbours along the line, weighted by a table and limited by
 * distance. The constructor checks the size and limit and fills the table with a rounded Gaussian.
 * filterLine reads only the unfiltered positions in `original` and writes each weighted mean back
 * to the point at the same index.
 */
#include "core/scan_tools/scan_average_filter.h"

#include <cmath>
#include <cstddef>

#include "errors/rv_exception.h"

namespace ZELM {

double ScanAverageFilter::_defaultProximityLimit = 500.0;

namespace {

// Integer weights keep the caller's table simple; 1000 at the centre leaves the Gaussian's shape
// visible down to a thousandth.
constexpr double kGaussianPeak = 1000.0;

// For size 5 the centre is 2 and sigma is 1.25 (2·sigma² = 3.125), giving weights 278, 726, 1000,
// 726, 278.
std::vector<int> gaussianWeights(long size) {
    const long centre = size / 2;
    const double sigma = static_cast<double>(size) / 4.0;
    std::vector<int> weights(static_cast<std::size_t>(size));
    for (long k = 0; k < size; ++k) {
        const double offset = static_cast<double>(k - centre);
        weights[static_cast<std::size_t>(k)] =
            static_cast<int>(std::lround(kGaussianPeak * std::exp(-offset * offset / (2.0 * sigma * sigma))));
    }
    return weights;
}

long checkedSize(long neighborSize) {
    if (neighborSize < 1) {
        throw EScanException("Average filter: the neighbor size must be at least 1");
    }
    return neighborSize;
}

double checkedLimit(double proximityLimit) {
    // The negated test also rejects NaN, which fails every comparison.
    if (!(proximityLimit >= 0.0)) {
        throw EScanException("Average filter: the proximity limit must not be negative");
    }
    return proximityLimit;
}

} // namespace

ScanAverageFilter::ScanAverageFilter(long neighborSize, double proximityLimit)
    : weights(gaussianWeights(checkedSize(neighborSize))), proximityLimit_(checkedLimit(proximityLimit)) {}

void ScanAverageFilter::filterLine(_ScanLine<double>& line, std::vector<MathVector>& original) const {
    const long count = static_cast<long>(original.size());
    const long size = neighborSize();
    const long centre = size / 2;
    const double limitSquared = proximityLimit_ * proximityLimit_;
    for (long i = 0; i < count; ++i) {
        const MathVector& point = original[static_cast<std::size_t>(i)];
        MathVector sum;
        long weightSum = 0;
        for (long k = 0; k < size; ++k) {
            // Near either end of the line the offsets fall outside it and are skipped, so end
            // points average fewer neighbours.
            const long j = i + k - centre;
            const int weight = weights[static_cast<std::size_t>(k)];
            if (j < 0 || j >= count || weight == 0) {
                continue;
            }
            const MathVector& neighbour = original[static_cast<std::size_t>(j)];
            const MathVector offset = neighbour - point;
            // Negated so that a NaN distance drops the neighbour; the point itself passes at
            // offset zero whenever its weight is non-zero.
            if (!(offset.dot(offset) <= limitSquared)) {
                continue;
            }
            sum = sum + neighbour * static_cast<double>(weight);
            weightSum += weight;
        }
        if (weightSum != 0) {
            // The count of points is unchanged here, so original index i still names line point i.
            line.points[static_cast<std::size_t>(i)]->position().setCoordinates(
                sum * (1.0 / static_cast<double>(weightSum)));
        }
    }
}

} // namespace ZELM
