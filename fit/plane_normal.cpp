// Plane normal by the adjugate of the moment matrix rather than an eigen-solver.
#include "fit/plane_normal.h"

#include <cmath>

#include "errors/rv_exception.h"
#include "fit/matrix_cofactor.h"

namespace ZELM {

void _solvePlaneNormal(double mxx, double myy, double mzz, double mxy, double mxz, double myz,
                       MathVector& normal) {
    const double m[3][3] = {{mxx, mxy, mxz}, {mxy, myy, myz}, {mxz, myz, mzz}};
    const double c00 = _cofactor(m, 0, 0);
    const double c11 = _cofactor(m, 1, 1);
    const double c22 = _cofactor(m, 2, 2);
    const double a00 = std::fabs(c00), a11 = std::fabs(c11), a22 = std::fabs(c22);
    // The cases come in the order z, x, y; an exact tie goes to the earlier case, so that a plane such
    // as x = y, whose cofactors tie, still has a normal. NaN fails every comparison.
    if (a22 >= a00 && a22 >= a11 && c22 != 0.0) {
        normal = MathVector(_cofactor(m, 0, 2) / c22, _cofactor(m, 1, 2) / c22, 1.0);
    } else if (a00 > a22 && a00 >= a11 && c00 != 0.0) {
        normal = MathVector(1.0, _cofactor(m, 1, 0) / c00, _cofactor(m, 0, 2) / c00);
    } else if (a11 > a00 && a11 > a22 && c11 != 0.0) {
        normal = MathVector(_cofactor(m, 0, 1) / c11, 1.0, _cofactor(m, 1, 2) / c11);
    } else {
        throw EFeatPlaneVectorNoSolution("Plane normal vector cannot be solved.");
    }
}

} // namespace ZELM
