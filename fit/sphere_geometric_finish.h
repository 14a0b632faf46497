#pragma once

#include "core/math_vector.h"
#include "core/scan_set.h"
#include "fit/sphere_fit.h"

namespace ZELM {

// The least-squares sphere (sum of squared distances to the surface) through the points of the set with
// level >= minLevel and |residual| <= limit, by Gauss-Newton steps from the sphere given, which must be
// near it (an algebraic fit of the same points). The steps stop once one moves the sphere by no more than
// `settled`; a step that would move it no less than the one before (the rounding of the data is reached)
// or leave no positive radius is not taken; at most kGeometricFinishSteps are taken. Returns whether the
// sphere moved: false, with centre and radius as they were, when the first step cannot be taken (no
// points, all of them at one place, or a step as above).
constexpr int kGeometricFinishSteps = 8;

bool _finishSphereGeometrically(const _ScanSet<double>& set, int minLevel, double limit, double settled,
                                MathVector& centre, double& radius);

// A start for the finish that leaves it little to do: the algebraic sphere of the sums moved by its bias to
// first order in the points' distances to it. `meanSquare` is the mean squared distance of the summed
// points to the sphere. Unchanged when the sums leave the sphere's position singular.
void _unbiasAlgebraicSphere(const SphereFitSums& sums, double meanSquare, MathVector& centre, double& radius);

// Whether the first-order move from the algebraic sphere (centre, radius) to its unbiased start is within
// a tenth of the points' noise sigma along every parameter, so that what it leaves needs no steps.
bool _sphereBiasWithinSettledMove(const MathVector& centre, double radius, const MathVector& unbiasedCentre,
                                  double unbiasedRadius, double sigma);

// How closely the points hold the centre of the sphere (centre, radius) fitted to them. The points are
// those of the set with level >= minLevel and |residual| <= limit, less the strays beyond their own noise
// about the sphere (the robust fits' closing rule), so a burst the fit kept does not pass for noise.
// `standardError`: that of the centre of their least-squares sphere, from its Gauss-Newton normal matrix
// and their noise (root mean square distance beyond the sphere over n - 4). `offset`: how far that centre
// lies from the one given, to first order: what the strays pull the fit by. Both infinite where the
// normal matrix is singular or there are too few points.
struct SphereCentreHold {
    double standardError;
    double offset;
};

SphereCentreHold _sphereCentreHold(const _ScanSet<double>& set, int minLevel, double limit,
                                   const MathVector& centre, double radius);

} // namespace ZELM
