#include "fit/nearest_later_point.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/geo_functions.h"

namespace ZELM {

namespace {

constexpr std::size_t kRun = 8;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double pointDistance(const _ScanPoint<double>* a, const _ScanPoint<double>* b) {
    return _distance(a->getPoint(), b->getPoint());
}

// The square of the distance from p to the box; never above the square of a distance the walk computes
// to a point inside it (rounding is monotone), and infinite for an empty box.
double squaredDistanceToBox(const MathVector& p, const double lo[3], const double hi[3]) {
    const double c[3] = {p.x, p.y, p.z};
    double sum = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double below = lo[axis] - c[axis];
        const double above = c[axis] - hi[axis];
        const double gap = below > 0.0 ? below : above > 0.0 ? above : 0.0;
        sum += gap * gap;
    }
    return sum;
}

} // namespace

NearestLaterPoint::NearestLaterPoint(const std::vector<_ScanPoint<double>*>& points) : points_(points) {
    const std::size_t runs = (points.size() + kRun - 1) / kRun;
    while (leaves_ < runs)
        leaves_ *= 2;
    boxes_.assign(2 * leaves_, Box{{kInfinity, kInfinity, kInfinity}, {-kInfinity, -kInfinity, -kInfinity}});
    for (std::size_t j = 0; j < points.size(); ++j) {
        const MathVector p = points[j]->getPoint().getCoordinates();
        const double c[3] = {p.x, p.y, p.z};
        Box& box = boxes_[leaves_ + j / kRun];
        for (int axis = 0; axis < 3; ++axis) {
            box.lo[axis] = std::min(box.lo[axis], c[axis]);
            box.hi[axis] = std::max(box.hi[axis], c[axis]);
        }
    }
    for (std::size_t node = leaves_ - 1; node >= 1; --node) {
        const Box& left = boxes_[2 * node];
        const Box& right = boxes_[2 * node + 1];
        for (int axis = 0; axis < 3; ++axis) {
            boxes_[node].lo[axis] = std::min(left.lo[axis], right.lo[axis]);
            boxes_[node].hi[axis] = std::max(left.hi[axis], right.hi[axis]);
        }
    }
}

std::size_t NearestLaterPoint::find(std::size_t i) const {
    double nearest = pointDistance(points_[i], points_[i + 1]);
    std::size_t index = i + 1;
    // Nothing is strictly nearer than a distance that is not a number.
    if (std::isnan(nearest) || i + 2 >= points_.size())
        return index;
    // The rest of the run after p(i+1) first, then the later half of every larger run it lies in, from
    // the smallest up: the points in index order, the nearby ones (usually the nearest) first.
    const MathVector p = points_[i]->getPoint().getCoordinates();
    const std::size_t from = i + 2;
    const std::size_t leaf = from / kRun;
    scanRun(p, from, std::min(points_.size(), (leaf + 1) * kRun), nearest, index);
    for (std::size_t node = leaves_ + leaf; node > 1; node /= 2) {
        if (node % 2 == 0)
            search(p, node + 1, nearest, index);
    }
    return index;
}

// A later point of equal distance never replaces an earlier one, as in the walk.
void NearestLaterPoint::scanRun(const MathVector& p, std::size_t begin, std::size_t end, double& nearest,
                                std::size_t& index) const {
    for (std::size_t j = begin; j < end; ++j) {
        const double distance = (p - points_[j]->getPoint().getCoordinates()).length();
        if (distance < nearest) {
            nearest = distance;
            index = j;
        }
    }
}

// Every point under the node, in index order. A box is passed over only when it lies beyond the nearest
// distance by more than any rounding of the two.
void NearestLaterPoint::search(const MathVector& p, std::size_t node, double& nearest,
                               std::size_t& index) const {
    const Box& box = boxes_[node];
    if (squaredDistanceToBox(p, box.lo, box.hi) * (1.0 - 1e-12) > nearest * nearest)
        return;
    if (node < leaves_) {
        search(p, 2 * node, nearest, index);
        search(p, 2 * node + 1, nearest, index);
        return;
    }
    const std::size_t begin = (node - leaves_) * kRun;
    scanRun(p, begin, std::min(points_.size(), begin + kRun), nearest, index);
}

} // namespace ZELM
