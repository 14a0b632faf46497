#pragma once

#include <cstddef>
#include <vector>

#include "core/math_vector.h"

namespace ZELM {

// How the vertex search reads the steps of a profile.

// Removes, in place, the samples of a profile that leave it for one or two samples: each step out and
// back is longer than the maximum step while the samples on either side lie within the maximum step of
// each other. The vertex search takes a step longer than the maximum step for a gap; a stray sample (a
// reflection, an outlier) makes two such steps where the surface has none. A gap's far side does not
// come back, and a floor seen through a gap lies nearer than the maximum step to its borders, so both
// stay.
void _removeVertexSpikes(std::vector<MathVector>& positions, double maxStep);

// Which steps of a profile the vertex search's probe takes for a gap: a step longer than the maximum
// step, or one whose length along the profile (the chord from its first to its last sample) stands out from
// the line's even sampling (more than 2.5 times its median step along the profile, and more than ten median
// deviations beyond it). A gap narrower than the maximum step still leaves such a step; a sample or two lost
// on a surface, or noise along the view axis, do not.
class _GapSteps {
public:
    _GapSteps(const std::vector<MathVector>& positions, double maxStep);
    // Whether the step from positions[w] to positions[w + 1] is a gap.
    bool after(std::size_t w) const { return between(w, w + 1); }
    // Whether a step from positions[a] to positions[b] would be a gap.
    bool between(std::size_t a, std::size_t b) const;

private:
    const std::vector<MathVector>& positions_;
    double maxStep_;
    MathVector along_;
    double lateralLimit_;
};

// Removes, in place, the single samples that step out of a profile and back by steps the probe takes for
// gaps (_GapSteps) while the step over them is none: a stray sample a little off the surface, seen at an
// angle, steps sideways along the line by far more than the sampling. A sample on a floor between two
// borders has a gap step over it too, and stays.
void _removeGapSpikes(std::vector<MathVector>& positions, double maxStep);

} // namespace ZELM
