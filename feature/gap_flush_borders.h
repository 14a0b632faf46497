#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/geo_line.h"
#include "core/geo_point.h"
#include "core/math_stat.h"
#include "core/math_vector.h"

namespace ZELM {

// One border of a gap and flush joint: its line, the first and last of its vertex points projected onto
// it, those vertex points, their distances from it and their places among the vertex points it was
// fitted to.
struct _JointBorder {
    _GeoLine<double> line;
    _GeoPoint<double> start;
    _GeoPoint<double> end;
    std::vector<MathVector> points;
    std::vector<double> residuals;
    std::vector<std::size_t> taken;
};

// The border line through the vertex points one walk found, one per scan line in line order. Lines whose
// vertex is no border (a stretch of missing samples ends the profile like the gap does) are left out by
// the line that most vertex points lie within reach of; the line is then refitted to those points until
// they stay the same, and once more with the reach narrowed to three sigmas of their scatter (not below
// the least reach) when that keeps three quarters of them. None when fewer than two, or fewer than a
// third of the vertex points, lie on it.
std::optional<_JointBorder> _fitJointBorder(const std::vector<MathVector>& vertices, double reach,
                                            double leastReach);

// The standard error of the border line's direction (radians) from its vertex points' scatter about it,
// their number and the length they span, taken as evenly spread along it.
double _borderDirectionError(const _JointBorder& border);

// The standard error of the border line's place across the joint (micrometres) from its vertex points'
// scatter about it and their number.
double _borderOffsetError(const _JointBorder& border);

// The residual statistics of the two borders' vertex points together (left untouched for fewer than two).
void _borderStatistics(const _JointBorder& first, const _JointBorder& second, MathStat<double>& stat);

} // namespace ZELM
