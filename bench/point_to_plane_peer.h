#pragma once

#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace ZELM::bench_support {

// A yardstick for the stitch tool: the textbook point-to-plane iterated closest points, moving `source`
// onto `target`. Target normals by PCA within `normalRadius`; pairs farther apart than `pairLimit`
// are dropped; the linearised step is solved in full each time, until it moves less than 0.01 um.
Eigen::Isometry3d alignPointToPlane(const std::vector<Eigen::Vector3d>& source,
                                    const std::vector<Eigen::Vector3d>& target, double normalRadius,
                                    double pairLimit, int maxIterations);

} // namespace ZELM::bench_support
