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


} // namespace ZELM::testing_support
