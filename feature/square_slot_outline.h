#pragma once

// The rectangle of a square slot fitted by least squares to its boundary points in the sheet plane's
// frame: every point a side offers counts, a short side's one or two included.
#include <optional>
#include <utility>
#include <vector>

namespace ZELM {

using SlotPlanePoints = std::vector<std::pair<double, double>>;

// Centre, turn of the first axis (radians) and the half sizes along and across it.
struct SlotRectangle {
    double x = 0.0, y = 0.0, turn = 0.0, halfAlong = 0.0, halfAcross = 0.0;
};

// A point's distance outside (positive) or inside the outline, outside a corner its distance from the
// corner, with its derivatives by the centre, the turn and the half sizes, and the side it belongs to
// (0, 1 the ends along the first axis, 2, 3 the sides across it). The outline's outward normal there is
// minus the derivatives by the centre.
struct SlotOutlineResidual {
    double r = 0.0;
    double derivatives[5] = {};
    int side = 0;
};
SlotOutlineResidual _slotOutlineResidual(const SlotRectangle& q, double px, double py);

// Gauss-Newton from the start over the points within the band of the current rectangle, taken again
// after each fit until they stop changing. Each point's residual is its distance outside or inside the
// outline (outside a corner, its distance from the corner). Empty when fewer than two points lie within
// the band on any of the four sides, or the equations are singular.
std::optional<SlotRectangle> _fitSlotRectangle(const SlotPlanePoints& points, const SlotRectangle& start,
                                               double band);

// Standard errors of a fitted rectangle from the spread of its points' residuals: of the centre (its
// distance, both axes together) and of the full sizes along and across the first axis.
struct SlotRectangleErrors {
    double centre = 0.0, along = 0.0, across = 0.0;
};

// Over the points within the band of the rectangle; empty when they are too few for the spread or the
// equations are singular.
std::optional<SlotRectangleErrors> _slotRectangleErrors(const SlotPlanePoints& points, const SlotRectangle& q,
                                                        double band);

} // namespace ZELM
