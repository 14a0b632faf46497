/*
 * Builds synthetic scan sets from a shape: scanAlongRays lays a grid of lines over the square,
 * asks the RayHit for each sample, shifts it along the view axis by Gaussian noise, outliers and a
 * burst, drops a stretch of some lines, and moves each point by the pose. scanHeightField only
 * wraps a height field as a RayHit. Both Noise streams are seeded from options.seed, so the same
 * options give the same scan, and dropouts draw from the second stream, so the per-sample draws
 * are the same whether dropouts are on or off.
 */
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
        // The radius sqrt(-2 ln u1) times the cosine of a uniform angle gives one standard normal
        // value.
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
    }

private:
    std::mt19937_64 engine_;
};

// Signed distance of one outlier along the view axis: the fixed distance, or one drawn from the band.
double outlierOffset(Noise& noise, const ScanOptions& options) {
    // The sign is drawn first, so a fixed-distance outlier uses one draw and a banded one two.
    const double sign = noise.uniform() < 0.5 ? -1.0 : 1.0;
    // A minimum at or below zero selects the fixed distance; otherwise the size is uniform in
    // [min, outlierDistance), e.g. min 1 and distance 3 give 1 + 2u.
    if (options.outlierDistanceMin <= 0.0)
        return sign * options.outlierDistance;
    const double span = options.outlierDistance - options.outlierDistanceMin;
    return sign * (options.outlierDistanceMin + span * noise.uniform());
}

// The stretch of one line (along its own axis u) whose samples the scanner did not return.
struct Dropout {
    // from 0 and to -1 make an empty stretch, so a default Dropout covers no u.
    double from = 0.0, to = -1.0;
    bool covers(double u) const { return u >= from && u < to; }

    static Dropout draw(Noise& draws, const ScanOptions& options, double halfWidth) {
        Dropout d;
        if (options.dropoutLineFraction <= 0.0 || options.dropoutLength <= 0.0)
            return d;
        // Both draws happen whether or not the line is hit, so each line uses exactly two draws
        // and later lines' dropouts do not depend on earlier ones.
        const bool hit = draws.uniform() < options.dropoutLineFraction;
        // The centre is uniform across the line: with halfWidth 5 and dropoutLength 2, at = 1
        // drops u in [0, 2).
        const double at = -halfWidth + draws.uniform() * 2.0 * halfWidth;
        if (hit) {
            d.from = at - 0.5 * options.dropoutLength;
            d.to = at + 0.5 * options.dropoutLength;
        }
        return d;
    }
};

} // namespace

std::unique_ptr<_ScanSet<double>> scanHeightField(double halfWidth, const HeightField& height,
                                                  const ScanOptions& options) {
    return scanAlongRays(
        halfWidth,
        [&](double x, double y) -> std::optional<MathVector> {
            const std::optional<double> z = height(x, y);
            if (!z)
                return std::nullopt;
            return MathVector(x, y, *z);
        },
        options);
}

std::unique_ptr<_ScanSet<double>> scanAlongRays(double halfWidth, const RayHit& hit, const ScanOptions& options) {
    Noise noise(options.seed);
    // The grid's own axes (u along a line, v across lines) are turned by lineAngleDegrees into
    // part x and y.
    const double turn = options.lineAngleDegrees * std::numbers::pi / 180.0;
    const double c = std::cos(turn), s = std::sin(turn);
    // The view axis in part coordinates: the pose's rotation transposed, applied to world z.
    const MathMatrix& pose = options.pose;
    // Otherwise noise moves points along the part's own z.
    const MathVector viewAxis = options.noiseAlongWorldZ
                                    ? pose.getRow(2)
                                    : MathVector(0.0, 0.0, 1.0);
    auto set = std::make_unique<_ScanSet<double>>(0);
    // Both edges count: halfWidth 5 and lineSpacing 2 give floor(10 / 2) + 1 = 6 lines, at v = -5,
    // -3, ..., 5 before the grid offset.
    const int lines = static_cast<int>(std::floor(2.0 * halfWidth / options.lineSpacing)) + 1;
    const int steps = static_cast<int>(std::floor(2.0 * halfWidth / options.pointSpacing)) + 1;
    // A negative burstFrame puts the burst on the middle line; burstAt 0 starts it at the left
    // edge, 0.5 at the centre.
    const int burstFrame = options.burstFrame >= 0 ? options.burstFrame : lines / 2;
    const double burstFrom = -halfWidth + options.burstAt * 2.0 * halfWidth;
    Noise dropoutDraws(options.seed ^ 0x9e3779b97f4a7c15ULL);
    for (int surfaceIndex = 0; surfaceIndex < options.surfaceCount; ++surfaceIndex) {
        auto surface = std::make_unique<_ScanSurface<double>>(static_cast<unsigned>(lines));
        for (int k = 0; k < lines; ++k) {
            const double v = -halfWidth + k * options.lineSpacing + options.gridOffsetY;
            std::vector<MathVector> seen;
            // Drawn for every line, even one with no hits, so the dropout sequence does not depend
            // on the shape.
            const Dropout dropout = Dropout::draw(dropoutDraws, options, halfWidth);
            int burstLeft = options.burstCount;
            for (int i = 0; i < steps; ++i) {
                const double u = -halfWidth + i * options.pointSpacing + options.gridOffsetX;
                const double x = c * u - s * v, y = s * u + c * v;
                const std::optional<MathVector> seenAt = hit(x, y);
                // A miss skips the sample before any noise is drawn, so misses do shift the noise
                // of later samples.
                if (!seenAt)
                    continue;
                double offset = options.noiseSigma * noise.normal();
                if (noise.uniform() < options.outlierFraction)
                    offset += outlierOffset(noise, options);
                // The noise and outlier draws come before this skip, so a dropped sample still
                // uses its draws and the noise of later samples does not change.
                if (dropout.covers(u))
                    continue;
                // The burst adds burstDistance to the first burstCount kept samples at or past
                // burstFrom on burstFrame; dropped samples do not count towards it.
                if (k == burstFrame && burstLeft > 0 && u >= burstFrom) {
                    offset += options.burstDistance;
                    --burstLeft;
                }
                // The offset moves the hit along the view axis in part coordinates, and the pose
                // then maps the point to world coordinates.
                seen.push_back(pose.apply(*seenAt + offset * viewAxis));
            }
            auto frame = std::make_unique<_ScanFrame<double>>();
            frame->index = k;
            frame->state = FULL;
            // A line with no kept samples still gets its frame, only without a scan line, so frame
            // k keeps index k.
            if (!seen.empty()) {
                auto* line = new _ScanLine<double>(static_cast<unsigned>(seen.size()));
                frame->setScanLine(line);
                for (std::size_t i = 0; i < seen.size(); ++i)
                    line->points[i]->position().setCoordinates(seen[i].x, seen[i].y, seen[i].z);
            }
            // The unique_ptr is released only after addFrame returns, so the frame is freed if
            // addFrame throws.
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
