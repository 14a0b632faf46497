#pragma once

// The iteration frame shared by the extractors of openings in a sheet (hole, hex hole, round and
// square slot): the first plane, the residual limit of each boundary search and the boundary points
// of every surface about the current plane.
#include <cstddef>
#include <memory>
#include <vector>

#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/geo_point.h"
#include "core/math_stat.h"
#include "core/scan_line.h"
#include "core/scan_set.h"

namespace ZELM {

template <class T> class _FeatCommon;

constexpr int kOpeningSelected = 100;

double _openingExtrusionLimit(double extrusion);

// Residual limit of the boundary search: the first pass takes everything; later ones narrow to the
// extrusion only when the record has one.
double _openingResidualLimit(int iteration, double extrusion, double current);

// The search region marked, then the first plane: for one surface the steadiest block decides it, for
// several one robust fit over all; the region is marked again, since the fit changed levels inside it.
void _fitOpeningFirstPlane(const _FeatCommon<double>& nominal, _ScanSet<double>& scratch,
                           _GeoPlane<double>& plane, MathStat<double>& statistics, double threshold);

// The plane of the ring band about the axis (points between the radii, and within the band about the
// plane through the axis point when bandHalfWidth > 0), fitted robustly with the threshold into `plane`
// and `ringStatistics`; then every point of level 1 or more is selected again and takes its residual
// from the new plane, those within residualLimit filling `planeStatistics`.
void _refitOpeningPlaneOnRingBand(_ScanSet<double>& scratch, const _GeoLine<double>& axis, double innerRadius,
                                  double outerRadius, double bandHalfWidth, double threshold,
                                  double residualLimit, _GeoPlane<double>& plane,
                                  MathStat<double>& ringStatistics, MathStat<double>& planeStatistics);

// The boundary points of every surface about the plane: one line for the shape fit, whose points
// are rewritten in the plane's frame, and one kept in scan coordinates for the result.
struct OpeningBoundaryPoints {
    std::unique_ptr<_ScanLine<double>> forFit;
    std::unique_ptr<_ScanLine<double>> forResult;
    std::vector<std::size_t> surfaceEnds; // per surface, the end of its points in both lines
};

OpeningBoundaryPoints _collectOpeningBoundaryPoints(const _ScanSet<double>& scratch,
                                                    const _GeoPlane<double>& plane, double minGap,
                                                    double residualLimit);

// Replaces every point of the line by its projection on the plane; returns the mean projection
// distance (0 for an empty line).
double _projectOpeningPointsOntoPlane(_ScanLine<double>& line, const _GeoPlane<double>& plane);

// The sheet beside an opening: points of level 1 or more farther than halfWidth from the plane through
// the centre with the given normal get 100, the others 1. The band narrows by a tenth until at least 3
// points pass (it stops narrowing below 1 nm, where no sheet is left to find). Returns the number passed.
unsigned _selectSheetBesideOpening(const _ScanSet<double>& scratch, const _GeoPoint<double>& centre,
                                   const MathVector& normal, double halfWidth);

// The mean direction of the scan lines, each from its first to its last point turned to agree with the
// first line; unit, or zero without a line of two distinct points.
MathVector _meanScanLineDirection(const _ScanSet<double>& set);

} // namespace ZELM
