#pragma once

// The regular hexagon fitted by least squares to an opening's boundary points in the plane's frame.
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "core/scan_line.h"

namespace ZELM {

constexpr double _kHexSixtyDegrees = 3.141592653589793 * 0.3333333333333333;

// The side midpoints lie between the inscribed and the circumscribed circle, whose radii differ by
// 15%, so within a fifth of the first circle's radius of it. A boundary point far off (an outlier along a
// tilted view axis opens a gap of its own) lying on a corridor's line would otherwise pull the circle
// through the six midpoints millimetres away.
constexpr double _kHexMidpointRingRatio = 0.2;

// Fewer points leave the hexagon's four parameters to noise.
constexpr std::size_t _kLeastHexagonPoints = 6;

// Centre, turn of the first side's normal and apothem, in the plane's frame.
struct RegularHexagon {
    double x, y, turn, apothem;
};

using HexagonPlanePoints = std::vector<std::pair<double, double>>;

// The points' places in the plane's frame (the line already projected into it).
HexagonPlanePoints _hexagonPlanePositions(const _ScanLine<double>& line);

// The side of the hexagon a point belongs to (0 to 5) and its distance beyond that side's line.
std::pair<int, double> _hexagonNearestSide(const RegularHexagon& h, double px, double py);

// Solves the 4x4 system by elimination with pivoting; false when singular.
bool _solveFourByFour(double (&m)[4][5], double (&x)[4]);

// The hexagon fitted to the rim's points about the start (its circle), from turns spread over 60
// degrees, refitted on the points within the band; none when too few points are left, the equations are
// singular or the hexagon would leave the ring about the start. See hex_hole_hexagon_fit.cpp.
std::optional<RegularHexagon> _fitHexagonRim(const HexagonPlanePoints& all, const RegularHexagon& start,
                                             double band);

} // namespace ZELM
