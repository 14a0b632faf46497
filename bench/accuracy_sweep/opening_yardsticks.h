#pragma once

// Yardsticks of the range sweep: plain least-squares fits of a shape to the scan's own points, picked
// with the truth (the points either side of each line's gap over the opening, or the points on the
// surface), in the part's frame. A kind far above its yardstick on the same scan has a fault.
#include <array>
#include <functional>
#include <vector>

#include "core/math_matrix.h"
#include "core/math_vector.h"
#include "core/scan_set.h"

namespace ZELM::accuracy_sweep {

using PlanePoint = std::array<double, 2>;

// The last sheet points before and after each line's gap whose middle lies in the opening, in the
// part's plane (x, y); points farther than offSheet from the sheet are left out.
std::vector<PlanePoint> openingBoundaryInPart(const _ScanSet<double>& scan, const MathMatrix& pose,
                                              double pointSpacing, double offSheet,
                                              const std::function<bool(const PlanePoint&)>& inOpening);

// Centre, turn (radians) and full sizes of a slot outline in the part's plane.
struct SlotEstimate {
    double x = 0.0, y = 0.0, turn = 0.0, length = 0.0, width = 0.0;
};

// The obround (round ends) or rectangle fitted to the points' distances from its outline, started at the
// truth.
SlotEstimate fitSlotOutline(const std::vector<PlanePoint>& points, double turn, double length, double width,
                            bool roundEnds);

// Centre (x, y) and radius of the least-squares circle, started at the truth.
std::array<double, 3> fitCircleOutline(const std::vector<PlanePoint>& points, double radius);

// Centre (x, y), turn and apothem of the least-squares regular hexagon, started at the truth.
std::array<double, 4> fitHexagonOutline(const std::vector<PlanePoint>& points, double turn, double apothem);

// Axis through the part's origin along the part's axis at the start.
struct CylinderEstimate {
    MathVector through;
    MathVector along;
    double radius = 0.0;
};

// The scan's points within nearSurface of the true cylinder (part frame), fitted by least squares. With
// halfLength above 0, as a cylinder given a length takes them: only the lines of the first surface whose
// plane (along the lines, x, and the view, z) crosses the axis within halfLength of the part's origin.
CylinderEstimate fitCylinderInPart(const _ScanSet<double>& scan, const MathMatrix& pose, const MathVector& along,
                                   double radius, double nearSurface, double halfLength = 0.0);

} // namespace ZELM::accuracy_sweep
