/*
 * Copies the fit points of a scan set into parallel arrays in walk order, keeping each point's
 * address so that writeBack stores residuals and levels back at the same index.
 */
#include "fit/fit_point_buffer.h"

#include "fit/fit_point_walk.h"

namespace ZELM {

// All six vectors are cleared together so that index i names the same point in each.
void FitPointBuffer::fill(const _ScanSet<double>& set) {
    x.clear();
    y.clear();
    z.clear();
    residual.clear();
    level.clear();
    points_.clear();
    _forEachFitPoint(set, [this](_FeatScanPoint<double>& point) { append(&point); });
}

void FitPointBuffer::append(_FeatScanPoint<double>* point) {
    const MathVector& position = _coordinates(*point);
    x.push_back(position.x);
    y.push_back(position.y);
    z.push_back(position.z);
    residual.push_back(point->residual);
    level.push_back(point->level);
    points_.push_back(point);
}

void FitPointBuffer::writeBack() const noexcept {
    const std::size_t count = points_.size();
    for (std::size_t i = 0; i < count; ++i) {
        points_[i]->residual = residual[i];
        points_[i]->level = level[i];
    }
}

} // namespace ZELM
