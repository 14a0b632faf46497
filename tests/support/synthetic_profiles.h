#pragma once

#include <limits>
#include <memory>
#include <vector>

#include "tests/support/synthetic_scan.h"

namespace ZELM::testing_support {

// A vertex of a profile in the xz plane of the part.
struct ProfileVertex {
    double x = 0.0;
    double z = 0.0;
};

// A part that is the same at every y: its cross-section along the scan lines is a polyline through the
// vertices (the first and last segments run on beyond them), every inner vertex rounded by an arc of
// filletRadius tangent to both segments (0: sharp). The scanner sees it over x in [seenFrom, seenTo]
// only, so a part that ends in air leaves the rest of each line empty.
struct Profile {
    std::vector<ProfileVertex> vertices;
    double filletRadius = 500.0;
    double halfWidth = 20000.0;
    double seenFrom = -std::numeric_limits<double>::infinity();
    double seenTo = std::numeric_limits<double>::infinity();
};

// The height of the profile at x (segments must not run vertically).
double profileHeight(const Profile& profile, double x);

std::unique_ptr<_ScanSet<double>> scanProfile(const Profile& profile, const ScanOptions& options);

// Roof of two faces meeting along the y axis at the origin: face 1 (x < 0) falls away from the corner
// line at slope1Degrees, face 2 (x > 0) at slope2Degrees. Slopes of 45 and 45 make a 90-degree corner.
Profile cornerProfile(double slope1Degrees, double slope2Degrees, double halfWidth);

// Step down: a start face at z = 0 up to the origin, a middle face falling at middleSlopeDegrees to
// depth, and an end face beyond; the outer faces are turned by tilt1Degrees and tilt2Degrees about their
// corner lines (positive raises the face's far side). Corners rounded by filletRadius.
struct StepShape {
    double depth = 10000.0;
    double middleSlopeDegrees = 70.0;
    double tilt1Degrees = 0.0;
    double tilt2Degrees = 0.0;
    double filletRadius = 500.0;
    double halfWidth = 20000.0;
};
Profile stepProfile(const StepShape& shape);
// Where the middle face meets the end face (the start face meets it at the origin).
ProfileVertex stepLowerCorner(const StepShape& shape);

// A sheet at z = 0 whose edge runs along y at x = edgeX; the sheet lies on the side `sheetSide` (+1:
// x > edgeX, -1: x < edgeX). Beyond the edge the scanner sees nothing (in air), a floor `floorDepth`
// below (floor beyond), or a flange bent down at bendDegrees (bent).
enum class EdgeBeyond { Air, Floor, Bent };
struct EdgeShape {
    double edgeX = 0.0;
    int sheetSide = 1;
    EdgeBeyond beyond = EdgeBeyond::Air;
    double floorDepth = 1000.0; // within reach of a robust plane fit's outlier pass
    double bendDegrees = 80.0;
    double halfWidth = 20000.0;
};
Profile edgeProfile(const EdgeShape& shape);

} // namespace ZELM::testing_support
