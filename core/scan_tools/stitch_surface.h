#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <Eigen/Core>

#include "core/scan_surface.h"
#include "core/scan_tools/scan_stitch_tool.h"

namespace ZELM {

// What the stitch tool needs of one surface, prepared once: its finite points (a copy, so nothing
// moves until the tool is done), a k-d tree over them, PCA normals and border flags.
class StitchSurface {
public:
    // Long work calls `tick` after every kPointsPerTick points, so a caller can report progress.
    static constexpr std::size_t kPointsPerTick = ScanStitchTool::kPointsPerProgress;
    using Tick = std::function<void()>;

    explicit StitchSurface(_ScanSurface<double>& surface, const Tick& tick = Tick());
    ~StitchSurface();
    StitchSurface(const StitchSurface&) = delete;
    StitchSurface& operator=(const StitchSurface&) = delete;

    _ScanSurface<double>& surface() const { return surface_; }
    std::size_t size() const { return points_.size(); }
    const Eigen::Vector3d& point(std::size_t i) const { return points_[i]; }
    // Zero where the neighbourhood shows no second direction.
    const Eigen::Vector3d& normal(std::size_t i) const { return normals_[i]; }
    bool hasNormal(std::size_t i) const { return hasNormal_[i] != 0; }
    // The first and last point of each line and every point of the first and last frame.
    bool onBorder(std::size_t i) const { return border_[i] != 0; }
    // The larger of the point spacing and the line spacing (medians).
    double spacing() const { return spacing_; }
    const std::array<Eigen::Vector3d, 8>& boxCorners() const { return corners_; }
    // The median variance of a normal's direction (squared radians) that the scatter of its
    // neighbourhood about its plane gives: what noise alone makes of the normals.
    double normalNoise() const { return normalNoise_; }

    static constexpr std::size_t kNoPoint = ~std::size_t{0};
    // The index of the nearest point not farther than sqrt(squaredBound) and its squared distance; false
    // where there is none. `hint` (an index, or kNoPoint) only speeds the search: a point near the
    // answer, such as the query's last partner, bounds it from the start.
    bool nearest(const Eigen::Vector3d& query, double squaredBound, std::size_t hint, std::size_t& index,
                 double& squaredDistance) const;

private:
    struct Tree;

    void collectPoints();
    void measureSpacing();
    void estimateNormals(const Tick& tick);
    void findCorners();

    _ScanSurface<double>& surface_;
    std::vector<Eigen::Vector3d> points_;
    std::vector<Eigen::Vector3d> normals_;
    std::vector<std::uint8_t> hasNormal_;
    std::vector<std::uint8_t> border_;
    // Start of each line within points_ (one past the last at the end).
    std::vector<std::size_t> lineStarts_;
    double spacing_ = 0.0;
    double normalNoise_ = 0.0;
    std::array<Eigen::Vector3d, 8> corners_;
    std::unique_ptr<Tree> tree_;
};

} // namespace ZELM
