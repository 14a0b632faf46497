#pragma once

#include "core/geo_line.h"
#include "core/geo_point.h"
#include "core/scan_line.h"

namespace ZELM::testing {

// The vertex search as plainly stated: for every anchor the reference line is fitted afresh to all the
// points of its stretch and the probe visits every point after the segment end. The yardstick of the
// fast search's equality test and of its benchmark.
_GeoPoint<double> referenceFindVertexPoint(const _ScanLine<double>& line, double probeOffset,
                                           double segmentLength, double depth, double maxStep,
                                           double tolerance, int level, bool fromEnd,
                                           _GeoLine<double>& referenceLine);

// How the plain search has read a rounding that levelled out while still steepening: landed on a floor,
// no floor under it (a leap onto the far rounding), or a floor run reaching back to the reference
// segment's end. The equality table must take each reading the fast search has.
struct FloorReadings {
    int landed = 0;
    int noFloor = 0;
    int backToSegment = 0;
};

FloorReadings& referenceFloorReadings();

} // namespace ZELM::testing
