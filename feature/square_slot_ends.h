#pragma once

// The ends of a square slot, the short sides across the first pair: where the rectangle's fit starts
// them; and whether a pair of sides crossed by few scan lines is placed well enough to measure.
#include "feature/square_slot_outline.h"

namespace ZELM {

// The ends' start along the first pair (the frame's first axis, the pair's half separation in the start);
// false where either hand holds no gathering of points.
bool _endsBeyondSides(const SlotPlanePoints& points, double band, SlotRectangle& start);

// The scan lines' direction in the rectangle's frame, and their spacing.
struct SlotLineGrid {
    double lineX = 0.0, lineY = 0.0;
    double lineSpacing = 0.0;
};

// True where the fitted rectangle places a pair of its sides within the measuring goal though few lines
// cross them: the pair across the frame's first axis (the sides at ±halfAlong), or else the pair along it.
bool _sidesPlacedByAllPoints(const SlotPlanePoints& points, const SlotRectangle& q, double band,
                             bool acrossFirstAxis, const SlotLineGrid& grid);

} // namespace ZELM
