/*
 * Strips stray samples from a scan-line profile before the vertex search. _removeVertexSpikes
 * drops one- or two-sample excursions longer than the maximum step that come back near the last
 * kept sample. _GapSteps sets a limit on a step's length along the profile chord from the median
 * step and its median deviation. _removeGapSpikes uses it to drop single samples that a gap step
 * enters or leaves while the step over them is no gap.
 */
#include "fit/vertex_profile_steps.h"
#include "core/math_median.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ZELM {

namespace {

bool beyond(const MathVector& a, const MathVector& b, double step) {
    return (a - b).length() > step;
}

// The number of samples (1 or 2) of the spike that starts at i, or 0. `before` is the sample before i
// as the profile holds it.
std::size_t spikeAt(const std::vector<MathVector>& p, std::size_t i, const MathVector& before, double step) {
    if (!beyond(p[i], before, step))
        return 0;
    // The spike is samples i to i+k-1; with k = 1, p[i+1] already lies back within the step of
    // `before`.
    for (std::size_t k = 1; k <= 2 && i + k < p.size(); ++k)
        if (beyond(p[i + k], p[i + k - 1], step) && !beyond(p[i + k], before, step))
            return k;
    return 0;
}

} // namespace

void _removeVertexSpikes(std::vector<MathVector>& positions, double maxStep) {
    if (positions.size() < 3 || !(maxStep > 0.0))
        return;
    // The first sample always stays; kept never passes i, so compacting in place reads no
    // overwritten sample.
    std::size_t kept = 1;
    for (std::size_t i = 1; i < positions.size();) {
        const std::size_t spike = spikeAt(positions, i, positions[kept - 1], maxStep);
        if (spike > 0) {
            i += spike;
            continue;
        }
        positions[kept++] = positions[i++];
    }
    positions.resize(kept);
}

namespace {

constexpr double kGapContrast = 2.5;
constexpr double kGapDeviations = 10.0;

} // namespace

_GapSteps::_GapSteps(const std::vector<MathVector>& positions, double maxStep)
    : positions_(positions), maxStep_(maxStep), along_(0.0, 0.0, 0.0), lateralLimit_(maxStep) {
    if (positions.size() < 3)
        return;
    along_ = positions.back() - positions.front();
    const double length = along_.length();
    // With a zero chord along_ stays zero, so only the maximum step decides a gap.
    if (!(length > 0.0))
        return;
    along_ = along_ / length;
    std::vector<double> lateral;
    lateral.reserve(positions.size() - 1);
    for (std::size_t w = 0; w + 1 < positions.size(); ++w)
        lateral.push_back(std::abs((positions[w + 1] - positions[w]).dot(along_)));
    std::vector<double> deviations = lateral;
    const double typical = _median(lateral);
    for (double& d : deviations)
        d = std::abs(d - typical);
    const double spread = _median(deviations);
    // For example, a median of 1 and spread of 0.1 give max(2.5, 2.0) = 2.5.
    lateralLimit_ = std::max(kGapContrast * typical, typical + kGapDeviations * spread);
}

bool _GapSteps::between(std::size_t a, std::size_t b) const {
    const MathVector step = positions_[b] - positions_[a];
    return step.length() > maxStep_ || std::abs(step.dot(along_)) > lateralLimit_;
}

void _removeGapSpikes(std::vector<MathVector>& positions, double maxStep) {
    const std::size_t n = positions.size();
    if (n < 3)
        return;
    std::vector<unsigned char> spike(n, 0);
    {
        const _GapSteps gaps(positions, maxStep);
        for (std::size_t i = 1; i + 1 < n; ++i)
            spike[i] = (gaps.after(i - 1) || gaps.after(i)) && !gaps.between(i - 1, i + 1) ? 1 : 0;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!spike[i])
            positions[kept++] = positions[i];
    positions.resize(kept);
}

} // namespace ZELM
