#pragma once

#include <memory>

#include "core/geo_point.h"
#include "core/scan_line.h"
#include "fit/feat_scan_point.h"

namespace ZELM {

// A new fit point at a position, for result lines that carry positions rather than copies.
inline _FeatScanPoint<double>* _newFitPointAt(const _GeoPoint<double>& position, int level, float residual) {
    const _ScanPoint<double> source(position.x(), position.y(), position.z());
    auto* point = new _FeatScanPoint<double>(source);
    point->level = level;
    point->residual = residual;
    return point;
}

// A copy of a fit point (its extension list included) with a new level and residual.
inline _FeatScanPoint<double>* _newFitPointCopy(const _FeatScanPoint<double>& source, int level,
                                                float residual) {
    auto* point = new _FeatScanPoint<double>(source);
    point->level = level;
    point->residual = residual;
    return point;
}

// Hands a new point to the line; the point is freed if the line cannot take it.
inline void _appendFitPoint(_ScanLine<double>& line, _FeatScanPoint<double>* point) {
    std::unique_ptr<_ScanPoint<double>> owned(point);
    line.points.push_back(owned.get());
    owned.release();
}

// An empty line for results; the default line constructor would make 16 points at the origin.
inline std::unique_ptr<_ScanLine<double>> _newEmptyScanLine() {
    return std::make_unique<_ScanLine<double>>(0);
}

} // namespace ZELM
