#include "feature/within_scan_extent.h"

#include <algorithm>
#include <limits>

#include "fit/fit_point_walk.h"

namespace ZELM {

namespace {
constexpr double kMargin = 0.1;
}

bool _withinScanExtent(const _ScanSet<double>& set, const _GeoPoint<double>& located) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    MathVector low(kInfinity, kInfinity, kInfinity);
    MathVector high(-kInfinity, -kInfinity, -kInfinity);
    _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) {
        const MathVector& p = _coordinates(point);
        low = MathVector(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = MathVector(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    });
    // A sharp corner stands off a rounded one, and a flat scan has no depth: the box is widened by a
    // tenth of its diagonal.
    const double margin = kMargin * (high - low).length();
    const MathVector& q = located.getCoordinates();
    return q.x >= low.x - margin && q.x <= high.x + margin && q.y >= low.y - margin &&
           q.y <= high.y + margin && q.z >= low.z - margin && q.z <= high.z + margin;
}

} // namespace ZELM
