// The cylinder's axis from the bend of a strip of its surface: the points' plane by their moments, their
// heights over it as a quadric z = a x^2 + b x y + c y^2 + d x + e y + f (coordinates scaled to the
// points' extent, so the normal equations keep their digits), solved by Cholesky; the quadric's Hessian
// gives the principal directions and the curvature across the axis.
#include "feature/cylinder_curvature_axis.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geo_plane.h"
#include "errors/rv_exception.h"
#include "fit/fit_point_walk.h"
#include "fit/moment_sums.h"
#include "fit/plane_fit.h"

namespace ZELM {

namespace {

constexpr int kTerms = 6; // x^2, x y, y^2, x, y, 1
constexpr double kNoiseFromMedian = 1.4826;
constexpr double kRejectionInNoise = 5.0;

struct Height {
    double x, y, z; // over the points' plane, x and y scaled to the points' extent
};

struct StripFrame {
    MathVector origin, x, y, z;
    double scaleX = 1.0, scaleY = 1.0;
};

void termsOf(const Height& h, double t[kTerms]) {
    t[0] = h.x * h.x;
    t[1] = h.x * h.y;
    t[2] = h.y * h.y;
    t[3] = h.x;
    t[4] = h.y;
    t[5] = 1.0;
}

double quadricAt(const double q[kTerms], const Height& h) {
    double t[kTerms];
    termsOf(h, t);
    double z = 0.0;
    for (int i = 0; i < kTerms; ++i)
        z += q[i] * t[i];
    return z;
}

template <class Visit> void forEachSelected(const CylinderSurfaces& surfaces, int minLevel, Visit&& visit) {
    for (const _ScanSurface<double>* surface : surfaces) {
        _forEachScanLine(*surface, [&](const _ScanLine<double>& line) {
            _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) {
                if (point.level >= minLevel) {
                    visit(_coordinates(point));
                }
            });
        });
    }
}

// The frame of the points' plane, x along the hint laid into it; nothing when they span no plane.
std::optional<StripFrame> stripFrame(const CylinderSurfaces& surfaces, int minLevel, const MathVector& hint) {
    _MomentSums sums;
    forEachSelected(surfaces, minLevel, [&](const MathVector& p) { sums.add(p.x, p.y, p.z); });
    _GeoPlane<double> plane;
    try {
        _planeFromMoments(sums, plane);
    } catch (const EFeatException&) {
        return std::nullopt;
    }
    StripFrame frame;
    frame.origin = plane.getPoint().getCoordinates();
    frame.z = plane.getNormal();
    frame.z.normalize();
    frame.x = hint - hint.dot(frame.z) * frame.z;
    if (!(frame.x.length() > 0.0)) {
        return std::nullopt;
    }
    frame.x.normalize();
    frame.y = frame.z.cross(frame.x);
    return frame;
}

std::vector<Height> heightsIn(StripFrame& frame, const CylinderSurfaces& surfaces, int minLevel) {
    std::vector<Height> heights;
    double farX = 0.0, farY = 0.0;
    forEachSelected(surfaces, minLevel, [&](const MathVector& p) {
        const MathVector d = p - frame.origin;
        heights.push_back({d.dot(frame.x), d.dot(frame.y), d.dot(frame.z)});
        farX = std::max(farX, std::abs(heights.back().x));
        farY = std::max(farY, std::abs(heights.back().y));
    });
    if (farX > 0.0 && farY > 0.0) {
        frame.scaleX = farX;
        frame.scaleY = farY;
        for (Height& h : heights) {
            h.x /= farX;
            h.y /= farY;
        }
    }
    return heights;
}

// Cholesky on the normal equations; false where a pivot is not clearly positive (the points do not
// span the quadric's terms).
bool solveNormalEquations(double a[kTerms][kTerms], double b[kTerms], double q[kTerms]) {
    for (int j = 0; j < kTerms; ++j) {
        const double diagonal = a[j][j];
        for (int k = 0; k < j; ++k)
            a[j][j] -= a[j][k] * a[j][k];
        if (!(a[j][j] > 1e-12 * diagonal)) {
            return false;
        }
        a[j][j] = std::sqrt(a[j][j]);
        for (int i = j + 1; i < kTerms; ++i) {
            for (int k = 0; k < j; ++k)
                a[i][j] -= a[i][k] * a[j][k];
            a[i][j] /= a[j][j];
        }
    }
    for (int i = 0; i < kTerms; ++i) {
        for (int k = 0; k < i; ++k)
            b[i] -= a[i][k] * b[k];
        b[i] /= a[i][i];
    }
    for (int i = kTerms - 1; i >= 0; --i) {
        for (int k = i + 1; k < kTerms; ++k)
            b[i] -= a[k][i] * q[k];
        q[i] = b[i] / a[i][i];
    }
    return true;
}

// The quadric over the heights within the band about the last one (all of them when band is infinite).
bool fitQuadric(const std::vector<Height>& heights, const double last[kTerms], double band,
                double q[kTerms]) {
    double a[kTerms][kTerms] = {};
    double b[kTerms] = {};
    for (const Height& h : heights) {
        if (!(std::abs(h.z - quadricAt(last, h)) <= band)) {
            continue;
        }
        double t[kTerms];
        termsOf(h, t);
        for (int i = 0; i < kTerms; ++i) {
            b[i] += t[i] * h.z;
            for (int j = 0; j <= i; ++j)
                a[i][j] += t[i] * t[j];
        }
    }
    for (int i = 0; i < kTerms; ++i)
        for (int j = i + 1; j < kTerms; ++j)
            a[i][j] = a[j][i];
    return solveNormalEquations(a, b, q);
}

// Five times the noise of the heights about the quadric (1.4826 times their median deviation).
double bandAbout(const std::vector<Height>& heights, const double q[kTerms]) {
    std::vector<double> deviations;
    deviations.reserve(heights.size());
    for (const Height& h : heights)
        deviations.push_back(std::abs(h.z - quadricAt(q, h)));
    const auto middle = deviations.begin() + static_cast<std::ptrdiff_t>(deviations.size() / 2);
    std::nth_element(deviations.begin(), middle, deviations.end());
    return kRejectionInNoise * kNoiseFromMedian * *middle;
}

} // namespace

std::optional<_GeoLine<double>> _cylinderAxisFromCurvature(const CylinderSurfaces& surfaces, int minLevel,
                                                           const MathVector& hint) {
    std::optional<StripFrame> frame = stripFrame(surfaces, minLevel, hint);
    if (!frame) {
        return std::nullopt;
    }
    const std::vector<Height> heights = heightsIn(*frame, surfaces, minLevel);
    if (heights.size() < kTerms) {
        return std::nullopt;
    }
    const double flat[kTerms] = {};
    double first[kTerms];
    double q[kTerms];
    if (!fitQuadric(heights, flat, INFINITY, first) ||
        !fitQuadric(heights, first, bandAbout(heights, first), q)) {
        return std::nullopt;
    }
    // Back to unscaled coordinates: the Hessian [[2a, b], [b, 2c]] and the slope (d, e) at the centre.
    const double sx = frame->scaleX, sy = frame->scaleY;
    const double hxx = 2.0 * q[0] / (sx * sx), hxy = q[1] / (sx * sy), hyy = 2.0 * q[2] / (sy * sy);
    const double dx = q[3] / sx, dy = q[4] / sy;
    const double mean = 0.5 * (hxx + hyy);
    const double spread = std::hypot(0.5 * (hxx - hyy), hxy);
    // The eigenvalue of larger size bends across the axis; the axis follows the other's eigenvector.
    const double across = mean >= 0.0 ? mean + spread : mean - spread;
    const double along = mean >= 0.0 ? mean - spread : mean + spread;
    if (!(std::abs(across) > 0.0)) {
        return std::nullopt;
    }
    double tx = hxy, ty = along - hxx;
    if (std::hypot(tx, ty) < std::hypot(along - hyy, hxy)) {
        tx = along - hyy;
        ty = hxy;
    }
    const MathVector surfacePoint = frame->origin + q[5] * frame->z;
    MathVector direction = tx * frame->x + ty * frame->y + (dx * tx + dy * ty) * frame->z;
    MathVector normal = frame->z - dx * frame->x - dy * frame->y;
    if (!(direction.length() > 0.0)) {
        return std::nullopt;
    }
    direction.normalize();
    normal.normalize();
    // A surface bending up towards its normal has the axis on that side.
    const MathVector point = surfacePoint + normal / across;
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) {
        return std::nullopt;
    }
    return _GeoLine<double>(_GeoPoint<double>(point), direction);
}

} // namespace ZELM
