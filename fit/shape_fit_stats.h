#pragma once

#include <cmath>

#include "core/geo_circle.h"
#include "core/geo_line.h"
#include "core/math_stat.h"
#include "core/scan_line.h"

namespace ZELM {

// Deviation statistics of the line's points at or above minLevel against a circle (radial deviation)
// or a line (distance); both return the one-sigma error of the statistics as they stand afterwards.
double _circleFitStats(const _ScanLine<double>& line, int minLevel, const _GeoCircle<double>& circle,
                       MathStat<double>& stat);
double _lineFitStats(const _ScanLine<double>& line, int minLevel, const _GeoLine<double>& fitted,
                     MathStat<double>& stat);

// The radial deviation G of a position from a circle: | distance from the centre - radius |.
inline double _circleDeviation(const MathVector& position, const _GeoCircle<double>& circle) {
    return std::abs((position - circle.getCenter().getCoordinates()).length() - circle.getRadius());
}

} // namespace ZELM
