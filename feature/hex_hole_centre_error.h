#pragma once

// How well a fitted regular hexagon's boundary points place its centre.
#include "feature/hex_hole_hexagon_fit.h"

namespace ZELM {

// The point spacing and the scan lines' direction in the plane's frame (zero without lines).
struct SamplingGrid {
    double pointSpacing = 0.0;
    double lineX = 0.0, lineY = 0.0;
};

// True where twice the centre's standard error, from the points within the band of the hexagon (their
// noise and each side's shift by the grid's phase), stays within the opening's centre accuracy. See
// hex_hole_centre_error.cpp.
bool _hexagonCentrePlaced(const HexagonPlanePoints& all, const RegularHexagon& h, double band,
                          const SamplingGrid& grid);

} // namespace ZELM
