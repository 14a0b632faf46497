// How far a point stands beyond a round slot's outline, and how that moves with the outline's
// parameters: the least-squares fit of the outline and the rim's placement both step on it.
#pragma once

#include <algorithm>
#include <cmath>

namespace ZELM {

// The outline's parameters in that order: centre along and across the axis, turn, straight length,
// end-arc radius.
constexpr int kRoundSlotOutlineParameters = 5;

// The residual `e` and its derivatives `j` for a point at (u along, v across) of the outline's centre,
// h the half straight length and r the radius, with the outline's outward normal there as (nu along,
// nv across); false for a point of an end arc where `withArcs` is not set, or for an arc's centre itself.
inline bool _roundSlotOutlineResidual(double u, double v, double h, double r, bool withArcs,
                                      double (&j)[kRoundSlotOutlineParameters], double& e, double& nu,
                                      double& nv) {
    if (std::abs(u) <= h) {
        const double s = v < 0.0 ? -1.0 : 1.0;
        e = std::abs(v) - r;
        const double row[kRoundSlotOutlineParameters] = {0.0, -s, -s * u, 0.0, -1.0};
        std::copy(row, row + kRoundSlotOutlineParameters, j);
        nu = 0.0;
        nv = s;
        return true;
    }
    if (!withArcs)
        return false;
    const double end = u > 0.0 ? h : -h;
    const double d = std::hypot(u - end, v);
    if (!(d > 0.0))
        return false;
    nu = (u - end) / d;
    nv = v / d;
    e = d - r;
    const double row[kRoundSlotOutlineParameters] = {-nu, -nv, -end * nv, -nu * (u > 0.0 ? 0.5 : -0.5), -1.0};
    std::copy(row, row + kRoundSlotOutlineParameters, j);
    return true;
}

} // namespace ZELM
