#include "feature/circle_centre_error.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "fit/fit_point_walk.h"

namespace ZELM {

namespace {

constexpr std::size_t kParameters = 3; // centre x, y in the circle's plane, and the radius

// The (i, i) entry of the inverse of the symmetric 3 x 3 matrix, by its cofactor.
double inverseDiagonal(const double m[3][3], int i) {
    const double determinant = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    const int a = (i + 1) % 3, b = (i + 2) % 3;
    return (m[a][a] * m[b][b] - m[a][b] * m[b][a]) / determinant;
}

} // namespace

double _circleCentreStandardError(const _ScanLine<double>& boundary, const _GeoCircle<double>& circle,
                                  double band) {
    const MathVector& normal = circle.getNormal();
    // Two axes in the circle's plane.
    const MathVector helper =
        std::abs(normal.x) < 0.9 ? MathVector(1.0, 0.0, 0.0) : MathVector(0.0, 1.0, 0.0);
    MathVector u = normal.cross(helper);
    u = u / u.length();
    const MathVector v = normal.cross(u);
    const MathVector centre = circle.getCenter().getCoordinates();
    double m[3][3] = {};
    double sum = 0.0, sumOfSquares = 0.0;
    std::size_t n = 0;
    for (const _ScanPoint<double>* point : boundary.points) {
        const MathVector d = _coordinates(*point) - centre;
        const double x = d.dot(u), y = d.dot(v);
        const double distance = std::hypot(x, y);
        const double residual = distance - circle.getRadius();
        if (!(std::abs(residual) <= band) || !(distance > 0.0))
            continue;
        ++n;
        sum += residual;
        sumOfSquares += residual * residual;
        const double j[3] = {-x / distance, -y / distance, -1.0};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                m[a][b] += j[a] * j[b];
    }
    if (n <= kParameters)
        return std::numeric_limits<double>::infinity();
    // About the circle of the points' own mean radius: the largest inscribed or smallest circumscribed
    // circle stands off their middle by its kind, not by their spread.
    const double count = static_cast<double>(n);
    const double variance = (sumOfSquares - sum * sum / count) / (count - static_cast<double>(kParameters));
    const double centreVariance = variance * (inverseDiagonal(m, 0) + inverseDiagonal(m, 1));
    return centreVariance >= 0.0 ? std::sqrt(centreVariance) : std::numeric_limits<double>::infinity();
}

} // namespace ZELM
