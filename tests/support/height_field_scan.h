#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "tests/support/synthetic_scan.h"

namespace ZELM::testing_support {

// The part as the scanner sees it from +z: the height at (x, y), or nothing where it sees no surface.
using HeightField = std::function<std::optional<double>(double x, double y)>;

// Scans the square of half width halfWidth about the origin as the options say (lines along x, frames
// along y), then moves every point by the pose.
std::unique_ptr<_ScanSet<double>> scanHeightField(double halfWidth, const HeightField& height,
                                                  const ScanOptions& options);

// The point of the part that the scanner's ray through (x, y, 0) meets first, or nothing.
using RayHit = std::function<std::optional<MathVector>(double x, double y)>;

// As scanHeightField, each sample being where its ray meets the part: for shapes a height field over
// the part's plane cannot hold (faces the tilted view grazes or hides).
std::unique_ptr<_ScanSet<double>> scanAlongRays(double halfWidth, const RayHit& hit,
                                                const ScanOptions& options);

} // namespace ZELM::testing_support
