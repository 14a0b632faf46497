#include "tests/support/height_field_scan.h"

#include <cmath>
#include <numbers>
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

} // namespace

std::unique_ptr<_ScanSet<double>> scanHeightField(double halfWidth, const HeightField& height,
                                                  const ScanOptions& options) {
    Noise noise(options.seed);
    const double turn = options.lineAngleDegrees * std::numbers::pi / 180.0;
    const double c = std::cos(turn), s = std::sin(turn);
    // The view axis in part coordinates: the pose's rotation transposed, applied to world z.
    const MathMatrix& pose = options.pose;
    const MathVector viewAxis = options.noiseAlongWorldZ
                                    ? pose.getRow(2)
                                    : MathVector(0.0, 0.0, 1.0);
    auto set = std::make_unique<_ScanSet<double>>(0);
    const int lines = static_cast<int>(std::floor(2.0 * halfWidth / options.lineSpacing)) + 1;
    const int steps = static_cast<int>(std::floor(2.0 * halfWidth / options.pointSpacing)) + 1;
    for (int surfaceIndex = 0; surfaceIndex < options.surfaceCount; ++surfaceIndex) {
        auto surface = std::make_unique<_ScanSurface<double>>(static_cast<unsigned>(lines));
        for (int k = 0; k < lines; ++k) {
            const double v = -halfWidth + k * options.lineSpacing + options.gridOffsetY;
            std::vector<MathVector> seen;
            for (int i = 0; i < steps; ++i) {
                const double u = -halfWidth + i * options.pointSpacing + options.gridOffsetX;
                const double x = c * u - s * v, y = s * u + c * v;
                const std::optional<double> z = height(x, y);
                if (!z)
                    continue;
                double offset = options.noiseSigma * noise.normal();
                if (noise.uniform() < options.outlierFraction)
                    offset += noise.uniform() < 0.5 ? -options.outlierDistance : options.outlierDistance;
                seen.push_back(pose.apply(MathVector(x, y, *z) + offset * viewAxis));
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

} // namespace ZELM::testing_support
