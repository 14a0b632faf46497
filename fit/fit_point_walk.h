#pragma once

#include <cstddef>
#include <vector>

#include "core/geo_point.h"
#include "core/math_vector.h"
#include "core/scan_frame.h"
#include "core/scan_line.h"
#include "core/scan_position.h"
#include "core/scan_set.h"
#include "core/scan_surface.h"
#include "fit/feat_scan_point.h"

namespace ZELM {

// Walking fit points in the scan model's order: surfaces in set order, frames through ScanPosition
// (waiting for the frames of an incomplete surface), points in line order; frames without a scan line
// are passed over.

using _PointIterator = std::vector<_ScanPoint<double>*>::const_iterator;

inline const std::vector<_ScanPoint<double>*>& _points(const _ScanLine<double>& line) {
    return line.points;
}

// Every point that reaches a fit is a fit point: the copies into fit points guarantee it, and the
// sanitised builds check the down-cast.
inline _FeatScanPoint<double>& _fitPoint(_ScanPoint<double>* point) {
    return *static_cast<_FeatScanPoint<double>*>(point);
}

inline const MathVector& _vectorOf(const _GeoPoint<double>& point) {
    return point.getCoordinates();
}

inline const MathVector& _coordinates(const _ScanPoint<double>& point) {
    return point.position().getCoordinates();
}

inline void _setCoordinates(_ScanPoint<double>& point, const MathVector& coordinates) {
    point.position().setCoordinates(coordinates);
}

template <class Visit> void _forEachScanLine(const _ScanSurface<double>& surface, Visit&& visit) {
    for (ScanPosition pos = surface.begin(); pos != surface.end(); ++pos) {
        const _ScanFrame<double>* frame = surface.at(pos.index());
        if (frame->hasScanLine())
            visit(*frame->getScanLine());
    }
}

template <class Visit> void _forEachScanLine(const _ScanSet<double>& set, Visit&& visit) {
    for (const _ScanSurface<double>* surface : set.surfaces)
        _forEachScanLine(*surface, visit);
}

// How many points a walk of the set visits, from its lines' sizes alone: room for them up front.
inline std::size_t _fitPointCount(const _ScanSet<double>& set) {
    std::size_t count = 0;
    _forEachScanLine(set, [&](const _ScanLine<double>& line) { count += _points(line).size(); });
    return count;
}

template <class Visit> void _forEachFitPoint(const _ScanLine<double>& line, Visit&& visit) {
    for (_ScanPoint<double>* point : _points(line))
        visit(_fitPoint(point));
}

template <class Visit> void _forEachFitPoint(const _ScanSet<double>& set, Visit&& visit) {
    _forEachScanLine(set, [&](const _ScanLine<double>& line) { _forEachFitPoint(line, visit); });
}

} // namespace ZELM
