#pragma once

#include <utility>
#include <vector>

#include "core/math_vector.h"

namespace ZELM {
template <class T> class _ScanSurface;
} // namespace ZELM

// Every point's deviation from the sphere, truncated to whole micrometres, stored on the point as its
// ScanPointExtData item (overwriting an item of an earlier colouring). Returns the smallest and the
// largest deviation, each starting from 0. A non-finite deviation is neither stored nor counted, and
// the point loses an earlier one.
std::pair<float, float> colourBySphereDeviation(const std::vector<ZELM::_ScanSurface<double>*>& surfaces,
                                                const ZELM::MathVector& centre, double radius);

// Removes the deviations of an earlier colouring from every point of the surfaces.
void dropSphereDeviations(const std::vector<ZELM::_ScanSurface<double>*>& surfaces);
