#include "core/geo_functions.h"

namespace ZELM {

MathMatrix _planarTransform(const double* pose) {
    constexpr double kFullTurn = 2.0 * std::numbers::pi;
    double angle = pose[2];
    if (angle >= kFullTurn) {
        angle = std::fmod(angle, kFullTurn);
    }
    // Rotation about the unit z axis; its last row is kept exactly 0 0 1.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return MathMatrix(c, -s, 0.0, s, c, 0.0, 0.0, 0.0, 1.0, MathVector(pose[0], pose[1], 0.0));
}

} // namespace ZELM
