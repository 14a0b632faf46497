#include "feature/square_slot_boundary_strays.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/math_median.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

namespace {

// A stray along the view axis stays within the boundary search's residual limit (hundreds of micrometres)
// yet stands sideways of its place by its distance times the tangent of the view's tilt: one 200 um off
// the sheet stood 80 um inside a short slot's rim and turned its axis by 0.16 deg. The sheet's own points
// at the rim lie within its noise.
constexpr double kRobustSigmas = 5.0;
constexpr double kMadToSigma = 1.4826;
// Below any scanner's noise, above the arithmetic's on noise-free data.
constexpr double kLeastNoise = 1.0;
// Fewer points give no steady median.
constexpr std::size_t kLeastPoints = 8;

} // namespace

std::vector<bool> _setAsideBoundaryOffSheet(_ScanLine<double>& boundary, const _GeoPlane<double>& plane) {
    const std::size_t n = boundary.points.size();
    std::vector<bool> offSheet(n, false);
    if (n < kLeastPoints)
        return offSheet;
    std::vector<double> distances(n);
    for (std::size_t i = 0; i < n; ++i)
        distances[i] = (boundary.points[i]->getPoint() - plane.getPoint()).dot(plane.getNormal());
    std::vector<double> scratch = distances;
    const double middle = _median(scratch);
    for (double& d : scratch)
        d = std::abs(d - middle);
    const double sigma = std::max(kMadToSigma * _median(scratch), kLeastNoise);
    for (std::size_t i = 0; i < n; ++i) {
        if (std::abs(distances[i] - middle) > kRobustSigmas * sigma) {
            offSheet[i] = true;
            _fitPoint(boundary.points[i]).level = 1;
        }
    }
    return offSheet;
}

} // namespace ZELM
