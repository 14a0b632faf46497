#include "tests/support/synthetic_scan.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>

namespace ZELM::testing_support {
namespace {

// Uniform and normal numbers from mt19937_64, whose output the standard fixes, with our own
// conversions (the standard distributions differ between libraries).
class Noise {
public:
    explicit Noise(std::uint64_t seed) : engine_(seed) {}

    // In [0, 1).
    double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

    // Box-Muller; the second value of each pair is dropped to keep the draw order simple.
    double normal() {
        const double u1 = 1.0 - uniform(); // (0, 1]: log stays finite
        const double u2 = uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
    }

private:
    std::mt19937_64 engine_;
};

// The part as the scanner sees it from +z: the height at (x, y), or nothing where it sees no surface.
template <class Height>
std::unique_ptr<_ScanSet<double>> scanHeightField(double halfWidth, const Height& height,
                                                  const ScanOptions& options) {
    Noise noise(options.seed);
    auto set = std::make_unique<_ScanSet<double>>(0);
    const int lines = static_cast<int>(std::floor(2.0 * halfWidth / options.lineSpacing)) + 1;
    const int steps = static_cast<int>(std::floor(2.0 * halfWidth / options.pointSpacing)) + 1;
    for (int s = 0; s < options.surfaceCount; ++s) {
        auto surface = std::make_unique<_ScanSurface<double>>(static_cast<unsigned>(lines));
        for (int k = 0; k < lines; ++k) {
            const double y = -halfWidth + k * options.lineSpacing;
            std::vector<MathVector> seen;
            for (int i = 0; i < steps; ++i) {
                const double x = -halfWidth + i * options.pointSpacing;
                const std::optional<double> z = height(x, y);
                if (!z)
                    continue;
                double offset = options.noiseSigma * noise.normal();
                if (noise.uniform() < options.outlierFraction)
                    offset += noise.uniform() < 0.5 ? -options.outlierDistance : options.outlierDistance;
                seen.push_back(options.pose.apply(MathVector(x, y, *z + offset)));
            }
            auto frame = std::make_unique<_ScanFrame<double>>();
            frame->index = k;
            frame->state = FULL;
            if (!seen.empty()) {
                auto* line = new _ScanLine<double>(static_cast<unsigned>(seen.size()));
                frame->setScanLine(line);
                for (std::size_t i = 0; i < seen.size(); ++i)
                    line->points[i]->position().setCoordinates(seen[i].x, seen[i].y, seen[i].z);
            }
            surface->addFrame(frame.get());
            frame.release();
        }
        surface->complete = 1;
        set->surfaces.push_back(surface.get());
        surface.release();
    }
    return set;
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

} // namespace

MathMatrix makePose(double tiltXDegrees, double tiltYDegrees, const MathVector& origin) {
    const double cx = std::cos(radians(tiltXDegrees)), sx = std::sin(radians(tiltXDegrees));
    const double cy = std::cos(radians(tiltYDegrees)), sy = std::sin(radians(tiltYDegrees));
    // Ry * Rx
    return MathMatrix(cy, sy * sx, sy * cx, //
                      0.0, cx, -sx,         //
                      -sy, cy * sx, cy * cx, origin);
}

MathMatrix farTiltedPose() {
    return makePose(20.0, -35.0, MathVector(812345.0, -456789.0, 623456.0));
}

std::unique_ptr<_ScanSet<double>> scanSphereCap(const SphereCap& shape, const ScanOptions& options) {
    const double rim = shape.radius * std::sin(radians(shape.capAngleDegrees));
    const auto height = [&](double x, double y) -> std::optional<double> {
        const double r2 = x * x + y * y;
        if (r2 > rim * rim)
            return std::nullopt;
        return std::sqrt(shape.radius * shape.radius - r2);
    };
    return scanHeightField(rim, height, options);
}

std::unique_ptr<_ScanSet<double>> scanPlateWithHole(const PlateWithHole& shape, const ScanOptions& options) {
    const auto height = [&](double x, double y) -> std::optional<double> {
        if (x * x + y * y < shape.holeRadius * shape.holeRadius)
            return std::nullopt;
        return 0.0;
    };
    return scanHeightField(shape.halfWidth, height, options);
}

std::unique_ptr<_ScanSet<double>> scanThreePlaneVertex(const ThreePlaneVertex& shape,
                                                       const ScanOptions& options) {
    const auto height = [&](double x, double y) -> std::optional<double> {
        double lowest = INFINITY;
        for (const MathVector& n : shape.normals)
            lowest = std::min(lowest, -(n.x * x + n.y * y) / n.z);
        return lowest;
    };
    return scanHeightField(shape.halfWidth, height, options);
}

std::vector<MathVector> collectPoints(const _ScanSet<double>& set) {
    std::vector<MathVector> points;
    for (const _ScanSurface<double>* surface : set.surfaces)
        for (const _ScanFrame<double>* frame : surface->frames)
            if (frame->hasScanLine())
                for (const _ScanPoint<double>* point : frame->getScanLine()->points)
                    points.emplace_back(point->getPoint()[0], point->getPoint()[1], point->getPoint()[2]);
    return points;
}

} // namespace ZELM::testing_support
