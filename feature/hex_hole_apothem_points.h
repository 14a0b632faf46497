#pragma once

// The boundary points near the three lines through a hex hole's centre that cross its sides at their
// midpoints, and the band about their circle beyond which a point is no rim point.
#include <memory>

#include "core/geo_circle.h"
#include "core/geo_line.h"
#include "core/scan_line.h"

namespace ZELM {

// A corridor of this share of the radius about each midpoint line (the radius divided by 13.856).
constexpr double _kHexCorridorRatio = 0.07217090069284064;
constexpr double _kHexCorridorWidening = 1.5;

// The direction from the centre towards the found side: the first of the three midpoint lines.
MathVector _towardsHexSide(const _GeoPoint<double>& centre, const _GeoLine<double>& side);

// The boundary points near the lines through the centre at 0, 60 and 120 degrees from the side's
// normal, in corridors widened until six points are found or three rounds are spent; the last
// corridor's half width is set.
std::unique_ptr<_ScanLine<double>> _hexApothemPoints(const _ScanLine<double>& points,
                                                     const _GeoCircle<double>& circle,
                                                     const _GeoLine<double>& side, double& corridorHalfWidth);

// The band about the circle beyond which a corridor's point is no rim point. See hex_hole_apothem_points.cpp.
double _hexStrayBand(double lineThreshold, double pointSpacing, double corridorHalfWidth, double radius);

// Points farther than the band from the circle are dropped for a second fit; true if any was and three
// are left.
bool _dropHexStrays(_ScanLine<double>& fitPoints, const _GeoCircle<double>& circle, double band);

} // namespace ZELM
