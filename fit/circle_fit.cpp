// Algebraic circle fit in millimetres: Cramer's rule on the normal equations, a reduced system on the
// largest diagonal cofactor when they are singular.
#include "fit/circle_fit.h"

#include <cmath>

#include "errors/rv_exception.h"
#include "fit/fit_point_walk.h"
#include "fit/matrix_cofactor.h"

namespace ZELM {

namespace {

constexpr double kZeroTolerance = 2.220446049250313e-16; // 2^-52
const char kSingular[] = "Circle-fit failed because of the singularity in point data.";

// Coordinates are taken about the first point that takes part: far from the origin the raw sums of
// squares and cubes would hold the circle in their last digits only.
struct CircleSystem {
    double a[3][3] = {};
    double b[3] = {};
    unsigned n = 0;
    double ox = 0.0, oy = 0.0; // the reference point
};

struct CircleCoefficients {
    double d, e, f;
};

CircleSystem accumulate(const _ScanLine<double>& line, int minLevel, bool useLevels) {
    CircleSystem s;
    _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) {
        if (useLevels && point.level < minLevel)
            return;
        const MathVector& p = _coordinates(point);
        if (s.n == 0) {
            s.ox = p.x;
            s.oy = p.y;
        }
        const double x = 0.001 * (p.x - s.ox);
        const double y = 0.001 * (p.y - s.oy);
        const double r2 = x * x + y * y;
        s.a[0][0] += x * x;
        s.a[0][1] += x * y;
        s.a[0][2] += x;
        s.a[1][1] += y * y;
        s.a[1][2] += y;
        s.b[0] -= r2 * x;
        s.b[1] -= r2 * y;
        s.b[2] -= r2;
        ++s.n;
    });
    s.a[1][0] = s.a[0][1];
    s.a[2][0] = s.a[0][2];
    s.a[2][1] = s.a[1][2];
    s.a[2][2] = s.n;
    return s;
}

void normalise(CircleSystem& s) {
    const double n = s.n;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            s.a[r][c] /= n;
        s.b[r] /= n;
    }
    s.a[2][2] = 1.0;
}

double determinantWithColumn(const CircleSystem& s, int column) {
    double m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = c == column ? s.b[r] : s.a[r][c];
    return _determinant3(m);
}

// Cramer's rule on rows and columns i, j of the system; the third unknown is 0.
void solveReduced(const CircleSystem& s, int i, int j, double det, double& ui, double& uj) {
    ui = (s.b[i] * s.a[j][j] - s.a[i][j] * s.b[j]) / det;
    uj = (s.a[i][i] * s.b[j] - s.b[i] * s.a[j][i]) / det;
}

CircleCoefficients solve(const CircleSystem& s) {
    const double det = _determinant3(s.a);
    if (std::fabs(det) > kZeroTolerance)
        return {determinantWithColumn(s, 0) / det, determinantWithColumn(s, 1) / det,
                determinantWithColumn(s, 2) / det};

    const double c00 = _cofactor(s.a, 0, 0), c11 = _cofactor(s.a, 1, 1), c22 = _cofactor(s.a, 2, 2);
    const double a00 = std::fabs(c00), a11 = std::fabs(c11), a22 = std::fabs(c22);
    if (a00 < kZeroTolerance && a11 < kZeroTolerance && a22 < kZeroTolerance)
        throw EFeatCircleFitSingularData(kSingular);
    CircleCoefficients k{0.0, 0.0, 0.0};
    if (a00 > a11 && a00 > a22)
        solveReduced(s, 1, 2, c00, k.e, k.f);
    else if (a11 > a00 && a11 > a22)
        solveReduced(s, 0, 2, c11, k.d, k.f);
    else if (a22 > a00 && a22 > a11)
        solveReduced(s, 0, 1, c22, k.d, k.e);
    else // no strictly largest cofactor: no rule fixes the coefficients
        throw EFeatCircleFitSingularData(kSingular);
    return k;
}

double meanZ(const _ScanLine<double>& line) {
    double sum = 0.0;
    unsigned n = 0;
    _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) {
        sum += _coordinates(point).z;
        ++n;
    });
    return sum / n;
}

} // namespace

_GeoCircle<double> _fitCircle(const _ScanLine<double>& line, _GeoCircle<double>& circle, int minLevel,
                              bool useLevels) {
    if (_points(line).size() < 3)
        throw EFeatCircleFitInsufficientData("Circle-fit failed because number of points < 3.");
    CircleSystem system = accumulate(line, minLevel, useLevels);
    if (system.n < 3)
        throw EFeatCircleFitInsufficientData("Unable to fit circle; number of points < 3");
    normalise(system);
    const CircleCoefficients k = solve(system);

    // Set on a copy so that a failed radius leaves the caller's circle as it was.
    _GeoCircle<double> fitted(circle);
    fitted.setCenter(_GeoPoint<double>(system.ox - 500.0 * k.d, system.oy - 500.0 * k.e, meanZ(line)));
    fitted.setNormal(MathVector(0.0, 0.0, 1.0));
    try {
        fitted.setRadius(500.0 * std::sqrt(k.d * k.d + k.e * k.e - 4.0 * k.f));
    } catch (const EGeoNegativeRadius&) {
        throw EFeatCircleFitSingularData(kSingular);
    }
    circle = fitted;
    return circle;
}

} // namespace ZELM
