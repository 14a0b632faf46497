// The cost of a last sheet sample's offset from an opening's rim, as the rim placements of the slots
// take it: the rim lies somewhere within the sample's reach (the way to the next sample along its line),
// so the offset is uniform over [0, reach] under Gaussian noise.
#pragma once

#include <vector>

namespace ZELM {

// The negative log-likelihood of a point standing e beyond the rim into the sheet, with its first and
// second derivatives by e (the second never negative). A reach far below the noise is Gaussian alone;
// the cost runs on continuously into it as the reach shrinks.
struct RimOffsetCost {
    double f, g, h;
};

RimOffsetCost _rimOffsetCost(double e, double reach, double sigma);

// A side's sample standing e beyond the outline, with its reach.
struct RimOffset {
    double e, reach;
};

// A rim on a column of samples: each point on it is taken as sheet or not by its noise, so a side's
// points stand off the rim by none or by all of their reach, and the rim likelihood, its noise held at a
// share of the reach, lets the side turn between the two groups, while a least-squares side through
// them holds the rim's own turn. Such a side's offsets about the given outline gather tightly about one
// value (not spread over the reach, as where the samples' phase drifts and wraps) with the rest a whole
// reach from it. Reorders the offsets.
bool _offsetsOnSampleColumn(std::vector<RimOffset>& side);

} // namespace ZELM
