/*
 * Generates synthetic scan data for the fit tests: sphere caps, plane patches, straight lines and
 * circle arcs, each point offset from its shape by a draw from OffsetSource. It then packs point
 * lists into scan sets of fit points and reads levels and residuals back. Each shape builds its
 * own OffsetSource from the Noise seed, so equal arguments give equal points. Shapes return
 * outlier flags parallel to their points, so a test can compare them with the points a fit
 * rejected.
 */
#include "tests/fit/fit_shapes.h"

#include <cmath>
#include <random>

#include "core/scan_frame.h"
#include "core/scan_surface.h"
#include "fit/feat_scan_point.h"

namespace ZELM::fit_shapes {

namespace {

// Draws the offset of one point from its surface: Gaussian noise, or an outlier push of either sign.
class OffsetSource {
public:
    explicit OffsetSource(const Noise& noise) : noise_(noise), random_(noise.seed) {}

    // Draws from one engine in a fixed order: an outlier test only when outlierFraction is
    // positive, then a size and a sign for an outlier, otherwise one Gaussian draw only when sigma
    // is positive. Changing either setting therefore shifts every later draw, not just the
    // affected points. Outlier sizes lie uniformly in [outlierMin, outlierMax) with either sign
    // equally likely.
    double next(bool& isOutlier) {
        isOutlier = noise_.outlierFraction > 0.0 && uniform_(random_) < noise_.outlierFraction;
        if (isOutlier) {
            const double size =
                noise_.outlierMin + (noise_.outlierMax - noise_.outlierMin) * uniform_(random_);
            return uniform_(random_) < 0.5 ? -size : size;
        }
        return noise_.sigma > 0.0 ? noise_.sigma * gauss_(random_) : 0.0;
    }

private:
    Noise noise_;
    std::mt19937_64 random_;
    std::uniform_real_distribution<double> uniform_{0.0, 1.0};
    std::normal_distribution<double> gauss_{0.0, 1.0};
};

} // namespace

// Counts the points of the lines only; the outlier flags are not consulted.
std::size_t ScanLines::pointCount() const {
    std::size_t count = 0;
    for (const auto& line : lines) {
        count += line.size();
    }
    return count;
}

MathVector tilt(const MathVector& v) {
    // Rotation about x by 0.5 rad, then about z by 0.7 rad.
    const double cx = std::cos(0.5), sx = std::sin(0.5), cz = std::cos(0.7), sz = std::sin(0.7);
    const MathVector a(v.x, cx * v.y - sx * v.z, sx * v.y + cx * v.z);
    return MathVector(cz * a.x - sz * a.y, sz * a.x + cz * a.y, a.z);
}

ScanLines sphereCap(const MathVector& centre, double radius, double capAngle, double spacing,
                    const Noise& noise) {
    ScanLines scan;
    OffsetSource offsets(noise);
    // Example: radius 1000, capAngle π/6 and spacing 100 give reach 500, minHeight about 866 and
    // steps 5, so an 11 by 11 grid of which only points with u² + v² ≤ 250000 stay.
    const double reach = radius * std::sin(capAngle);
    const double minHeight = radius * std::cos(capAngle);
    const int steps = int(std::floor(reach / spacing));
    for (int i = -steps; i <= steps; ++i) {
        std::vector<MathVector> line;
        std::vector<bool> flags;
        const double u = i * spacing;
        for (int j = -steps; j <= steps; ++j) {
            const double v = j * spacing;
            const double h2 = radius * radius - u * u - v * v;
            // Keeps a grid point only if its height above the centre is at least
            // radius·cos(capAngle), which puts it within capAngle of the pole for capAngle up to
            // π/2; comparing squares needs no square root for rejected points.
            if (h2 < minHeight * minHeight) {
                continue;
            }
            const MathVector onSurface(u, v, std::sqrt(h2));
            bool isOutlier = false;
            const double offset = offsets.next(isOutlier);
            // Scaling the local point by 1 + offset/radius moves it to distance radius + offset
            // from the centre, along the sphere's normal; tilt rotates it before the shift to the
            // centre.
            line.push_back(centre + tilt(onSurface * (1.0 + offset / radius)));
            flags.push_back(isOutlier);
        }
        // Lines and their flags are pushed together so both lists keep the same shape.
        if (!line.empty()) {
            scan.lines.push_back(std::move(line));
            scan.outlier.push_back(std::move(flags));
        }
    }
    return scan;
}

ScanLines planePatch(const MathVector& point, int lineCount, int pointsPerLine, double spacing,
                     const Noise& noise) {
    ScanLines scan;
    OffsetSource offsets(noise);
    for (int i = 0; i < lineCount; ++i) {
        std::vector<MathVector> line;
        std::vector<bool> flags;
        for (int j = 0; j < pointsPerLine; ++j) {
            bool isOutlier = false;
            const double offset = offsets.next(isOutlier);
            // Centres the grid on point: lineCount 4 with spacing 10 gives local x values -15, -5,
            // 5 and 15; the offset goes on local z, the patch normal before tilting.
            const MathVector local((i - 0.5 * (lineCount - 1)) * spacing,
                                   (j - 0.5 * (pointsPerLine - 1)) * spacing, offset);
            line.push_back(point + tilt(local));
            flags.push_back(isOutlier);
        }
        scan.lines.push_back(std::move(line));
        scan.outlier.push_back(std::move(flags));
    }
    return scan;
}

std::vector<MathVector> straightLine(const MathVector& start, int count, double spacing, const Noise& noise,
                                     std::vector<bool>* outlier) {
    OffsetSource offsets(noise);
    std::vector<MathVector> points;
    for (int j = 0; j < count; ++j) {
        bool isOutlier = false;
        const double offset = offsets.next(isOutlier);
        points.push_back(start + tilt(MathVector(j * spacing, 0.0, offset)));
        if (outlier != nullptr) {
            outlier->push_back(isOutlier);
        }
    }
    return points;
}

std::vector<MathVector> circleArc(const MathVector& centre, double radius, int count, double from,
                                  double span, const Noise& noise, std::vector<bool>* outlier) {
    OffsetSource offsets(noise);
    std::vector<MathVector> points;
    for (int j = 0; j < count; ++j) {
        bool isOutlier = false;
        const double r = radius + offsets.next(isOutlier);
        // Angles step by span/count, so the last point falls one step short of from + span: from
        // 0, count 4 and span 2π give 0, π/2, π and 3π/2, a closed circle with no repeated point.
        const double a = from + span * j / count;
        // The arc is not tilted and the noise changes r only, so every point keeps the centre's z.
        points.push_back(centre + MathVector(r * std::cos(a), r * std::sin(a), 0.0));
        if (outlier != nullptr) {
            outlier->push_back(isOutlier);
        }
    }
    return points;
}

std::unique_ptr<_ScanLine<double>> makeFitLine(const std::vector<MathVector>& points, int level) {
    auto line = std::make_unique<_ScanLine<double>>(0u);
    line->points.reserve(points.size());
    for (const MathVector& p : points) {
        const _ScanPoint<double> plain(p.x, p.y, p.z);
        auto* point = new _FeatScanPoint<double>(plain);
        point->level = level;
        line->points.push_back(point);
    }
    return line;
}

std::unique_ptr<_ScanSet<double>> makeFitSet(const std::vector<std::vector<MathVector>>& lines, int level) {
    auto surface = std::make_unique<_ScanSurface<double>>(unsigned(lines.size()));
    for (const auto& points : lines) {
        auto frame = std::make_unique<_ScanFrame<double>>();
        // release passes each raw pointer on to the frame, and below the frame to the surface and
        // the surface to the set; after a release the unique_ptr no longer deletes that object.
        frame->setScanLine(makeFitLine(points, level).release());
        surface->addFrame(frame.release());
    }
    surface->complete = 1;
    auto set = std::make_unique<_ScanSet<double>>(0);
    set->surfaces.push_back(surface.release());
    return set;
}

std::unique_ptr<_ScanSet<double>> makeFitSet(const ScanLines& scan, int level) {
    return makeFitSet(scan.lines, level);
}

std::vector<int> levelsOf(const _ScanSet<double>& set) {
    std::vector<int> levels;
    for (const _ScanSurface<double>* surface : set.surfaces) {
        for (const _ScanFrame<double>* frame : surface->frames) {
            if (frame->hasScanLine()) {
                for (const _ScanPoint<double>* point : frame->getScanLine()->points) {
                    // A reference dynamic_cast throws std::bad_cast on a point that is not a fit
                    // point, so these readers need sets of fit points such as makeFitSet builds.
                    levels.push_back(dynamic_cast<const _FeatScanPoint<double>&>(*point).level);
                }
            }
        }
    }
    return levels;
}

std::vector<float> residualsOf(const _ScanSet<double>& set) {
    std::vector<float> residuals;
    for (const _ScanSurface<double>* surface : set.surfaces) {
        for (const _ScanFrame<double>* frame : surface->frames) {
            if (frame->hasScanLine()) {
                for (const _ScanPoint<double>* point : frame->getScanLine()->points) {
                    residuals.push_back(dynamic_cast<const _FeatScanPoint<double>&>(*point).residual);
                }
            }
        }
    }
    return residuals;
}

} // namespace ZELM::fit_shapes
