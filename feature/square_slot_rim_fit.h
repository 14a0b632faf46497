#pragma once

// A square slot's rectangle placed on the rim between its boundary points and the next samples of their
// scan lines, started from the least-squares rectangle.
#include "feature/square_slot_outline.h"

namespace ZELM {

// The rectangle that best places the rim between each boundary point and the next sample of its line
// (one point spacing on along the lines, whose direction in the rectangle's frame is (lineX, lineY), a
// unit vector): maximum likelihood with each point's offset uniform over its reach (the spacing times
// the cosine of the line's angle to the outline's normal) under Gaussian noise of the points' own scale.
// Over the points within `band` of the given rectangle whose offsets lie within their reach and a few
// noise scales; strays beyond, off the rim, would spoil the likelihood. False, leaving the rectangle as
// it was, where the points cannot fix it (too few, or a side's points on a column of samples) or the
// placement leaves the band.
bool _placeSlotRectangleOnRim(const SlotPlanePoints& points, SlotRectangle& q, double band,
                              double pointSpacing, double lineX, double lineY);

} // namespace ZELM
