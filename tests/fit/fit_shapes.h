#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math_vector.h"
#include "core/scan_line.h"
#include "core/scan_set.h"
#include "fit/feat_scan_point.h"

namespace ZELM::fit_shapes {

// Points of synthetic shapes as a line scanner sees them: parallel scan lines, each a list of points,
// with Gaussian noise along the surface normal and a fraction of outliers pushed off the surface, all
// from a fixed seed. `outlier` marks the pushed points line by line.
struct ScanLines {
    std::vector<std::vector<MathVector>> lines;
    std::vector<std::vector<bool>> outlier;

    std::size_t pointCount() const;
};

struct Noise {
    double sigma = 0.0;           // micrometres, along the surface normal
    double outlierFraction = 0.0; // share of points pushed off the surface
    double outlierMin = 1000.0;   // micrometres
    double outlierMax = 3000.0;
    std::uint64_t seed = 1;
};

// A rotation that tilts the local z axis away from the world axes, so no fit sees an axis-aligned shape.
MathVector tilt(const MathVector& local);

// Cap of a sphere about its pole (the tilted local z axis), reaching capAngle radians from the pole,
// sampled by lines `spacing` apart along local x with points `spacing` apart along local y.
ScanLines sphereCap(const MathVector& centre, double radius, double capAngle, double spacing,
                    const Noise& noise);

// Rectangle of the tilted plane through `point`: lineCount lines of pointsPerLine points, `spacing` apart.
ScanLines planePatch(const MathVector& point, int lineCount, int pointsPerLine, double spacing,
                     const Noise& noise);

// One line of points `spacing` apart along a tilted direction through `start`; noise across the line.
std::vector<MathVector> straightLine(const MathVector& start, int count, double spacing, const Noise& noise,
                                     std::vector<bool>* outlier = nullptr);

// Points of a circle in the x-y plane (a plane frame), starting at angle `from` over `span` radians;
// noise radial.
std::vector<MathVector> circleArc(const MathVector& centre, double radius, int count, double from,
                                  double span, const Noise& noise, std::vector<bool>* outlier = nullptr);

// Scan data of fit points at the given level, one surface with one frame per line.
std::unique_ptr<_ScanSet<double>> makeFitSet(const ScanLines& scan, int level = 100);
std::unique_ptr<_ScanSet<double>> makeFitSet(const std::vector<std::vector<MathVector>>& lines,
                                             int level = 100);
std::unique_ptr<_ScanLine<double>> makeFitLine(const std::vector<MathVector>& points, int level = 100);

// Levels and residuals of the points of a set, in scan-model order.
std::vector<int> levelsOf(const _ScanSet<double>& set);
std::vector<float> residualsOf(const _ScanSet<double>& set);

} // namespace ZELM::fit_shapes
