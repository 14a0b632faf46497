#include "core/scan_tools/stitch_surface.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <Eigen/Eigenvalues>
#include <nanoflann.hpp>

#include "core/math_median.h"
#include "core/scan_frame.h"

namespace ZELM {

namespace {

// Normals come from neighbours within this many spacings: with lines farther apart than points, the
// nearest few points of a line share that line and show no second direction.
constexpr double kNormalRadiusSpacings = 1.5;
// A neighbourhood whose second extent is below this share of the first is a line, not a patch.
constexpr double kSecondDirectionRatio = 0.01;
constexpr std::size_t kMinimumNormalNeighbours = 5;

bool isFinite(const MathVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The count, sum and sum of products of the offsets from a centre of the points within a radius of
// it, gathered as the tree walk meets them (a nanoflann result set): one pass, nothing stored.
struct NeighbourSums {
    const std::vector<Eigen::Vector3d>& points;
    Eigen::Vector3d centre;
    double radiusSquared;
    std::size_t count = 0;
    Eigen::Vector3d sum = Eigen::Vector3d::Zero();
    Eigen::Matrix3d products = Eigen::Matrix3d::Zero();

    double worstDist() const { return radiusSquared; }
    bool full() const { return true; }
    // The walk offers only points nearer than worstDist().
    bool addPoint(double, std::size_t index) {
        const Eigen::Vector3d d = points[index] - centre;
        ++count;
        sum += d;
        products.noalias() += d * d.transpose();
        return true;
    }

    // Offsets from the centre stay within the radius, so taking the mean out afterwards loses nothing
    // that the scatter about the plane needs.
    Eigen::Matrix3d covariance() const {
        return products - sum * sum.transpose() / static_cast<double>(count);
    }
};

} // namespace

struct StitchSurface::Tree {
    struct Adaptor {
        const std::vector<Eigen::Vector3d>* points;
        std::size_t kdtree_get_point_count() const { return points->size(); }
        double kdtree_get_pt(std::size_t index, std::size_t dimension) const {
            return (*points)[index][static_cast<Eigen::Index>(dimension)];
        }
        template <class Box> bool kdtree_get_bbox(Box&) const { return false; }
    };
    using Index = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Adaptor>, Adaptor,
                                                      3, std::size_t>;

    // Leaves of 32 points: a shallower tree, whose walks stay in cache better on millions of points.
    explicit Tree(const std::vector<Eigen::Vector3d>& points)
        : adaptor{&points}, index(3, adaptor, nanoflann::KDTreeSingleIndexAdaptorParams(32)) {
        index.buildIndex();
    }

    Adaptor adaptor;
    Index index;
};

StitchSurface::StitchSurface(_ScanSurface<double>& surface, const Tick& tick) : surface_(surface) {
    collectPoints();
    if (tick) {
        tick();
    }
    tree_ = std::make_unique<Tree>(points_);
    if (tick) {
        tick();
    }
    measureSpacing();
    estimateNormals(tick);
    findCorners();
}

StitchSurface::~StitchSurface() = default;

// Lines in frame order, points in line order; points with a non-finite coordinate stay out (they
// would break the tree) and are simply carried along at the end.
void StitchSurface::collectPoints() {
    std::vector<std::size_t> frameOfLine;
    for (const _ScanFrame<double>* frame : surface_.frames) {
        if (frame == nullptr || !frame->hasScanLine()) {
            continue;
        }
        const std::size_t start = points_.size();
        for (const _ScanPoint<double>* point : frame->getScanLine()->points) {
            const MathVector& p = point->position().getCoordinates();
            if (isFinite(p)) {
                points_.emplace_back(p.x, p.y, p.z);
            }
        }
        if (points_.size() > start) {
            lineStarts_.push_back(start);
        }
    }
    lineStarts_.push_back(points_.size());
    border_.assign(points_.size(), 0);
    const std::size_t lines = lineStarts_.size() - 1;
    for (std::size_t line = 0; line < lines; ++line) {
        const std::size_t first = lineStarts_[line];
        const std::size_t last = lineStarts_[line + 1] - 1;
        border_[first] = border_[last] = 1;
        if (line == 0 || line + 1 == lines) {
            std::fill(border_.begin() + static_cast<std::ptrdiff_t>(first),
                      border_.begin() + static_cast<std::ptrdiff_t>(last + 1), 1);
        }
    }
}

// Point spacing: the median step along the lines. Line spacing: the median distance from the middle
// point of a line to the nearest point of the next line.
void StitchSurface::measureSpacing() {
    std::vector<double> steps;
    steps.reserve(points_.size());
    std::vector<double> gaps;
    const std::size_t lines = lineStarts_.size() - 1;
    for (std::size_t line = 0; line < lines; ++line) {
        for (std::size_t i = lineStarts_[line] + 1; i < lineStarts_[line + 1]; ++i) {
            steps.push_back((points_[i] - points_[i - 1]).norm());
        }
        if (line + 1 < lines) {
            const Eigen::Vector3d& middle = points_[(lineStarts_[line] + lineStarts_[line + 1]) / 2];
            double nearest = std::numeric_limits<double>::infinity();
            for (std::size_t i = lineStarts_[line + 1]; i < lineStarts_[line + 2]; ++i) {
                nearest = std::min(nearest, (points_[i] - middle).squaredNorm());
            }
            gaps.push_back(std::sqrt(nearest));
        }
    }
    spacing_ = std::max(_median(steps), _median(gaps));
}

void StitchSurface::estimateNormals(const Tick& tick) {
    normals_.assign(points_.size(), Eigen::Vector3d::Zero());
    hasNormal_.assign(points_.size(), 0);
    const double radius = kNormalRadiusSpacings * spacing_;
    if (!(radius > 0.0)) {
        return;
    }
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver;
    std::vector<double> normalNoise;
    normalNoise.reserve(points_.size());
    for (std::size_t i = 0; i < points_.size(); ++i) {
        if (tick && i % kPointsPerTick == kPointsPerTick - 1) {
            tick();
        }
        NeighbourSums neighbours{points_, points_[i], radius * radius};
        tree_->index.findNeighbors(neighbours, points_[i].data(), nanoflann::SearchParams());
        if (neighbours.count < kMinimumNormalNeighbours) {
            continue;
        }
        const Eigen::Matrix3d covariance = neighbours.covariance();
        solver.compute(covariance);
        const Eigen::Vector3d& extents = solver.eigenvalues(); // ascending
        if (!(extents[1] >= kSecondDirectionRatio * extents[2]) || !(extents[2] > 0.0)) {
            continue;
        }
        normals_[i] = solver.eigenvectors().col(0).normalized();
        hasNormal_[i] = 1;
        // The plane fit's slope variance along each in-plane axis: the scatter off the plane over the
        // spread along that axis.
        const double scatter = extents[0] / static_cast<double>(neighbours.count);
        normalNoise.push_back(scatter / extents[1] + scatter / extents[2]);
    }
    normalNoise_ = _median(normalNoise);
}

void StitchSurface::findCorners() {
    Eigen::Vector3d low = Eigen::Vector3d::Zero();
    Eigen::Vector3d high = Eigen::Vector3d::Zero();
    if (!points_.empty()) {
        low = high = points_.front();
        for (const Eigen::Vector3d& p : points_) {
            low = low.cwiseMin(p);
            high = high.cwiseMax(p);
        }
    }
    for (int corner = 0; corner < 8; ++corner) {
        corners_[static_cast<std::size_t>(corner)] =
            Eigen::Vector3d((corner & 1) != 0 ? high.x() : low.x(), (corner & 2) != 0 ? high.y() : low.y(),
                            (corner & 4) != 0 ? high.z() : low.z());
    }
}

bool StitchSurface::nearest(const Eigen::Vector3d& query, double squaredBound, std::size_t hint,
                            std::size_t& index, double& squaredDistance) const {
    nanoflann::KNNResultSet<double, std::size_t> result(1);
    result.init(&index, &squaredDistance);
    // A stand-in at the bound (a point on it still counts), then the hint, which replaces it only if
    // nearer: the tree walk passes over every branch that cannot beat what the result holds.
    result.addPoint(std::nextafter(squaredBound, std::numeric_limits<double>::infinity()), kNoPoint);
    if (hint < points_.size()) {
        result.addPoint((points_[hint] - query).squaredNorm(), hint);
    }
    if (!points_.empty()) {
        tree_->index.findNeighbors(result, query.data(), nanoflann::SearchParams());
    }
    return index != kNoPoint;
}

} // namespace ZELM
