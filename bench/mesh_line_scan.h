#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <Eigen/Core>

#include "core/scan_set.h"

namespace ZELM::bench_support {

struct Mesh {
    std::vector<Eigen::Vector3d> vertices;
    std::vector<std::array<int, 3>> triangles;
};

// The Stanford bunny, scaled from its mesh units to micrometres by `scale` (1e4: about 99 x 97 x 75 mm),
// y up.
Mesh bunny(double scale);

// An orthographic line scanner: lines along `lineAxis` `pointSpacing` apart, one line every
// `lineSpacing` across, all looking along `direction`. Each sample takes the nearest face it meets;
// where that face is seen at a grazing angle (|n.d| < 0.1) the sample returns nothing. Noise moves
// each point along the view.
struct MeshView {
    Eigen::Vector3d direction;
    Eigen::Vector3d lineAxis;
    double pointSpacing = 50.0;
    double lineSpacing = 1000.0;
    double noiseSigma = 5.0;
    std::uint64_t seed = 1;
};

// The view from azimuth `azimuthDegrees` about y, looking down by `downDegrees`, lines horizontal.
MeshView viewFrom(double azimuthDegrees, double downDegrees);

// One scan set of one surface, one frame per line that meets the mesh.
std::unique_ptr<_ScanSet<double>> scanMesh(const Mesh& mesh, const MeshView& view);

// The line spacing that gives about `points` points at the view's point spacing.
double lineSpacingFor(const Mesh& mesh, MeshView view, double points);

} // namespace ZELM::bench_support
