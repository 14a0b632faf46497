#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math_matrix.h"
#include "core/math_vector.h"
#include "core/scan_set.h"

namespace ZELM::testing_support {

// How a line scanner passes over a part, all lengths in micrometres. Every surface is one pass over
// the same region: a sequence of frames, each one straight scan line along x at y = y0 + k * lineSpacing.
// Noise and outliers move points along the scanner's view axis (z of the part) before the pose moves
// the whole part; the same seed gives the same points on every machine.
struct ScanOptions {
    MathMatrix pose;             // rigid transform applied to every point
    double lineSpacing = 200.0;  // between frames
    double pointSpacing = 100.0; // between points of a line
    int surfaceCount = 1;
    double noiseSigma = 0.0;      // Gaussian noise along the view axis
    double outlierFraction = 0.0; // share of points moved by +-outlierDistance
    double outlierDistance = 2000.0;
    // Above 0: each outlier's distance is drawn evenly from [outlierDistanceMin, outlierDistance] instead
    // (near-surface strays: reflections, multipath, dust).
    double outlierDistanceMin = 0.0;
    // A reflection: burstCount consecutive samples of one frame moved by burstDistance along the view
    // axis, from the first sample seen at or after burstAt (0 to 1) of the line. burstFrame < 0 takes the
    // middle frame.
    int burstCount = 0;
    int burstFrame = -1;
    double burstAt = 0.5;
    double burstDistance = 300.0;
    // Dropouts: this share of the lines each lose dropoutLength of samples at a place drawn along the
    // line (their own seeded draw, so the other points stay as they are without dropouts).
    double dropoutLineFraction = 0.0;
    double dropoutLength = 0.0;
    std::uint64_t seed = 1;
    // The scanner's own frame within the part's plane: its lines run at lineAngleDegrees to the part's
    // x axis (counter-clockwise about z) and its grid is shifted by gridOffsetX/Y (along and across its
    // lines), so the same part can be seen with the lines at any angle to a feature and with the points
    // falling anywhere on it. The scanned square turns and moves with the grid.
    double lineAngleDegrees = 0.0;
    double gridOffsetX = 0.0;
    double gridOffsetY = 0.0;
    // Noise and outliers along the scanner's view axis (world z, seen in the part turned by the pose)
    // instead of the part's own z: on a tilted part they then leave the surface at the tilt, as a real
    // scanner's do.
    bool noiseAlongWorldZ = false;
};

// Ball of the given radius centred at the origin, seen from +z up to capAngle (degrees from the pole).
struct SphereCap {
    double radius = 12700.0;
    double capAngleDegrees = 60.0;
};

// Plate in the plane z = 0, a square of half width halfWidth about the origin with a round hole
// of the given radius at the origin. Its rim may carry a chamfer (a cone from the sheet down to the
// bore, chamferWidth wide across the sheet, so its top edge stands at holeRadius + chamferWidth) or a
// burr (a lip of rounded section, burrHeight high and burrWidth wide, burrGap outside the rim or the
// chamfer's top edge). With either, each sample is where the scanner's ray (world z, seen in the part
// turned by the pose) meets the part, so the tilted view grazes or hides one side of the chamfer and
// the burr shades the sheet behind it; the bore wall is not seen, as without them.
struct PlateWithHole {
    double halfWidth = 20000.0;
    double holeRadius = 5000.0;
    double chamferWidth = 0.0;
    double chamferAngleDegrees = 45.0; // to the sheet
    double burrHeight = 0.0;
    double burrWidth = 100.0;
    double burrGap = 0.0;
};

// Convex corner at the origin: the solid lies where n . p <= 0 for all three normals (each with a
// positive z part), seen from +z over the square of half width halfWidth. The default is a cube corner
// seen along its diagonal.
struct ThreePlaneVertex {
    MathVector normals[3] = {{0.8164965809277260, 0.0, 0.5773502691896258},
                             {-0.4082482904638630, 0.7071067811865476, 0.5773502691896258},
                             {-0.4082482904638630, -0.7071067811865476, 0.5773502691896258}};
    double halfWidth = 10000.0;
};

// A rigid pose: rotation about x, then about y (degrees), then the translation.
MathMatrix makePose(double tiltXDegrees, double tiltYDegrees, const MathVector& origin);

// A pose tilted by 20 and -35 degrees and moved about a metre from the origin, so fits cannot lean on
// the coordinate axes or on small coordinates.
MathMatrix farTiltedPose();

std::unique_ptr<_ScanSet<double>> scanSphereCap(const SphereCap& shape, const ScanOptions& options);
std::unique_ptr<_ScanSet<double>> scanPlateWithHole(const PlateWithHole& shape, const ScanOptions& options);
std::unique_ptr<_ScanSet<double>> scanThreePlaneVertex(const ThreePlaneVertex& shape,
                                                       const ScanOptions& options);

// Every point of the set in walking order.
std::vector<MathVector> collectPoints(const _ScanSet<double>& set);

} // namespace ZELM::testing_support
