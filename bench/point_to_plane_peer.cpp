/*
 * Aligns `source` to `target` by point-to-plane iterated closest points. One k-d tree over the
 * target serves both the PCA normals, computed once before the loop, and each iteration's
 * nearest-neighbour pairing. Each iteration sums 6x6 normal equations over the pairs that pass the
 * distance and normal checks, solves them, and left-composes the small rotation and translation
 * onto the pose.
 */
#include "bench/point_to_plane_peer.h"

#include <cmath>
#include <utility>

#include <Eigen/Dense>
#include <nanoflann.hpp>

namespace ZELM::bench_support {

namespace {

// nanoflann reads the target through this pointer, so the target must outlive the tree; returning
// false from kdtree_get_bbox makes the tree compute its own bounds.
struct Cloud {
    const std::vector<Eigen::Vector3d>* points;
    std::size_t kdtree_get_point_count() const { return points->size(); }
    double kdtree_get_pt(std::size_t i, std::size_t k) const {
        return (*points)[i][static_cast<Eigen::Index>(k)];
    }
    template <class Box> bool kdtree_get_bbox(Box&) const { return false; }
};
using Tree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Cloud>, Cloud, 3, std::size_t>;

std::vector<Eigen::Vector3d> normalsOf(const std::vector<Eigen::Vector3d>& points, const Tree& tree,
                                       double radius) {
    std::vector<Eigen::Vector3d> normals(points.size(), Eigen::Vector3d::Zero());
    std::vector<std::pair<std::size_t, double>> found;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // radiusSearch takes the squared radius; the false flag leaves neighbours unsorted, which
        // the mean and covariance don't need.
        tree.radiusSearch(points[i].data(), radius * radius, found, nanoflann::SearchParams(32, 0.0F, false));
        // Fewer than three neighbours keep the zero normal, which later excludes that target point
        // from every pair.
        if (found.size() < 3) {
            continue;
        }
        Eigen::Vector3d mean = Eigen::Vector3d::Zero();
        for (const auto& f : found) {
            mean += points[f.first];
        }
        mean /= static_cast<double>(found.size());
        Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
        for (const auto& f : found) {
            covariance += (points[f.first] - mean) * (points[f.first] - mean).transpose();
        }
        // Eigenvalues come in ascending order, so column 0 is the direction of least spread; its
        // sign does not matter because row and residual flip together.
        normals[i] = Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(covariance).eigenvectors().col(0);
    }
    return normals;
}

} // namespace

Eigen::Isometry3d alignPointToPlane(const std::vector<Eigen::Vector3d>& source,
                                    const std::vector<Eigen::Vector3d>& target, double normalRadius,
                                    double pairLimit, int maxIterations) {
    const Cloud cloud{&target};
    Tree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    const std::vector<Eigen::Vector3d> normals = normalsOf(target, tree, normalRadius);
    Eigen::Isometry3d pose = Eigen::Isometry3d::Identity();
    for (int iteration = 0; iteration < maxIterations; ++iteration) {
        Eigen::Matrix<double, 6, 6> a = Eigen::Matrix<double, 6, 6>::Zero();
        Eigen::Matrix<double, 6, 1> b = Eigen::Matrix<double, 6, 1>::Zero();
        for (const Eigen::Vector3d& s : source) {
            const Eigen::Vector3d p = pose * s;
            std::size_t index = 0;
            double squared = 0.0;
            tree.knnSearch(p.data(), 1, &index, &squared);
            const Eigen::Vector3d& n = normals[index];
            if (squared > pairLimit * pairLimit || n.isZero()) {
                continue;
            }
            Eigen::Matrix<double, 6, 1> row;
            // The residual (p - q)·n after a small rotation w and shift t becomes w·(p×n) + t·n,
            // giving this Jacobian row.
            row << p.cross(n), n;
            a += row * row.transpose();
            b -= row * (p - target[index]).dot(n);
        }
        const Eigen::Matrix<double, 6, 1> x = a.ldlt().solve(b);
        Eigen::Isometry3d step = Eigen::Isometry3d::Identity();
        const double angle = x.head<3>().norm();
        if (angle > 0.0) {
            step.linear() = Eigen::AngleAxisd(angle, x.head<3>() / angle).toRotationMatrix();
        }
        step.translation() = x.tail<3>();
        pose = step * pose;
        // Rotation counts as if 1e5 away: an angle of 5e-8 adds 0.005, leaving 0.005 for
        // translation.
        if (x.tail<3>().norm() + angle * 1e5 < 0.01) {
            break;
        }
    }
    return pose;
}

} // namespace ZELM::bench_support
