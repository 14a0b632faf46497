// Least-squares line: centroid and the axis of least inertia taken from a row of the adjugate.
#include "fit/line_fit.h"

#include <cmath>

#include "core/geo_functions.h"
#include "errors/rv_exception.h"
#include "fit/matrix_cofactor.h"
#include "fit/moment_sums.h"

namespace ZELM {

namespace {

MathVector solveLineDirection(const _CentredMoments& m) {
    const double j[3][3] = {
        {m.myy + m.mzz, -m.mxy, -m.mxz}, {-m.mxy, m.mxx + m.mzz, -m.myz}, {-m.mxz, -m.myz, m.mxx + m.myy}};
    const double c00 = _cofactor(j, 0, 0);
    const double c11 = _cofactor(j, 1, 1);
    const double c22 = _cofactor(j, 2, 2);
    if (std::fabs(c00) > std::fabs(c22) && std::fabs(c00) > std::fabs(c11))
        return MathVector(1.0, _cofactor(j, 0, 1) / c00, _cofactor(j, 0, 2) / c00);
    if (std::fabs(c11) > std::fabs(c22))
        return MathVector(_cofactor(j, 1, 0) / c11, 1.0, _cofactor(j, 1, 2) / c11);
    if (std::fabs(c22) > 0.0)
        return MathVector(_cofactor(j, 2, 0) / c22, _cofactor(j, 2, 1) / c22, 1.0);
    throw EFeatLineFitFailed("Line-fit failed because of singularity in point data.");
}

// Distance of a point from its projection on the line, in single precision as residuals are kept.
float distanceFromLine(const _FeatScanPoint<double>& point, const _GeoLine<double>& line) {
    const _GeoPoint<double> p = point.getPoint();
    return static_cast<float>(_distance(p, _project(p, line)));
}

// The refit succeeded, so both searches find a selected point.
_GeoPoint<double> firstSelected(_PointIterator first, _PointIterator end, int minLevel) {
    _PointIterator it = first;
    while (it + 1 != end && _fitPoint(*it).level < minLevel)
        ++it;
    return (*it)->getPoint();
}

_GeoPoint<double> lastSelected(_PointIterator first, _PointIterator end, int minLevel) {
    _PointIterator it = end - 1;
    while (it != first && _fitPoint(*it).level < minLevel)
        --it;
    return (*it)->getPoint();
}

} // namespace

_GeoLine<double> _fitLine(_PointIterator first, _PointIterator end, int minLevel, _GeoLine<double>& line) {
    // Sums about the first selected point: far from the origin, sums of squared coordinates would cancel
    // away the digits the direction needs.
    _MomentSums sums;
    MathVector origin;
    for (_PointIterator it = first; it != end; ++it) {
        const _FeatScanPoint<double>& point = _fitPoint(*it);
        if (point.level >= minLevel) {
            if (sums.n == 0)
                origin = _coordinates(point);
            const MathVector p = _coordinates(point) - origin;
            sums.add(p.x, p.y, p.z);
        }
    }
    if (sums.n < 2)
        throw EFeatLineFitInsufficientData("Line-fit failed because number of points < 2.");
    const _CentredMoments m = _centre(sums);
    line.setPoint(_GeoPoint<double>(m.cx + origin.x, m.cy + origin.y, m.cz + origin.z));
    line.setDirection(solveLineDirection(m));
    return line;
}

_GeoLine<double> _fitLineToMoments(const _MomentSums& sums, const MathVector& origin) {
    const _CentredMoments m = _centre(sums);
    _GeoLine<double> line;
    line.setPoint(_GeoPoint<double>(m.cx + origin.x, m.cy + origin.y, m.cz + origin.z));
    line.setDirection(solveLineDirection(m));
    return line;
}

int _fitLineInRange(const _ScanLine<double>& scanLine, _PointIterator first, _PointIterator end, int minLevel,
                    double threshold, _GeoLine<double>& line) {
    const double lineSize = static_cast<double>(_points(scanLine).size());
    _fitLine(first, end, minLevel, line);

    // Residuals; points beyond the threshold leave the selection for the refit.
    unsigned selected = 0;
    unsigned inliers = 0;
    double sum = 0.0;
    for (_PointIterator it = first; it != end; ++it) {
        _FeatScanPoint<double>& point = _fitPoint(*it);
        if (point.level < minLevel)
            continue;
        const float d = distanceFromLine(point, line);
        point.residual = d;
        ++selected;
        sum += d;
        if (d > threshold)
            point.level = -1;
        else
            ++inliers;
    }

    // The mean is taken over the whole line's point count, not the selected count.
    const double mean = sum / lineSize;
    double variance = 0.0;
    for (_PointIterator it = first; it != end; ++it) {
        const _FeatScanPoint<double>& point = _fitPoint(*it);
        if (point.level >= minLevel)
            variance += (point.residual - mean) * (point.residual - mean);
    }
    const double sigma = std::sqrt(variance / (lineSize - 1.0));

    // Too many rejected: select again by 3 sigma, whatever the levels.
    if (inliers < selected / 2) {
        inliers = 0;
        for (_PointIterator it = first; it != end; ++it) {
            _FeatScanPoint<double>& point = _fitPoint(*it);
            if (point.residual < 3.0 * sigma) {
                if (point.level < minLevel)
                    point.level = minLevel;
                ++inliers;
            }
        }
    }
    if (inliers <= 2)
        return -1;

    _fitLine(first, end, minLevel, line);
    line.setPoint(_midPoint(_project(firstSelected(first, end, minLevel), line),
                            _project(lastSelected(first, end, minLevel), line)));
    for (_PointIterator it = first; it != end; ++it) {
        _FeatScanPoint<double>& point = _fitPoint(*it);
        if (point.level == -1)
            point.level = minLevel;
    }
    return 0;
}

} // namespace ZELM
