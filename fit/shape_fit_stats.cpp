// Deviation statistics of a scan line against a fitted circle or line.
#include "fit/shape_fit_stats.h"

#include "fit/deviation_statistics.h"

namespace ZELM {

// The circle's radius, centre and normal drive the shared deviation walk, with the circle
// projection.
double _circleFitStats(const _ScanLine<double>& line, int minLevel, const _GeoCircle<double>& circle,
                       MathStat<double>& stat) {
    _computeDeviationStats(line, minLevel, circle.getRadius(), circle.getCenter(), circle.getNormal(),
                           ProjectionFunctor(&_projectOnCircle), stat);
    // The error is read from stat after the walk has filled it.
    return stat.getOneSigmaError();
}

double _lineFitStats(const _ScanLine<double>& line, int minLevel, const _GeoLine<double>& fitted,
                     MathStat<double>& stat) {
    // A line reuses that walk: radius 0, with its point and direction in the places of centre and
    // normal.
    _computeDeviationStats(line, minLevel, 0.0, fitted.getPoint(), fitted.getDirection(),
                           ProjectionFunctor(&_projectOnLine), stat);
    return stat.getOneSigmaError();
}

} // namespace ZELM
