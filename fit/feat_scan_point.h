#pragma once

#include <vector>

#include "core/scan_point.h"
#include "core/scan_set.h"
#include "core/scan_surface.h"

namespace ZELM {

// A scan point that also carries the residual of the last fit and a selection level. Fits and labellings
// consider only the points whose level is at least their minimum level.
template <class T> class _FeatScanPoint : public _ScanPoint<T> {
public:
    // A copy of the scan point (its extension list included), level 1 and residual 0.
    explicit _FeatScanPoint(const _ScanPoint<T>& source) : _ScanPoint<T>(source) {}
    _FeatScanPoint(const _FeatScanPoint&) = default;

    float residual = 0.0f; // micrometres from the last fitted shape, single precision
    int level = 1;
};

// Appends a fit point at the given level for each source point, in order. On an exception the points
// appended so far stay in `out`. Returns whether no source point had an extension list (so no copy has).
inline bool _appendFeatScanPoints(std::vector<_ScanPoint<double>*>& out,
                                  const std::vector<_ScanPoint<double>*>& source, int level) {
    bool plain = true;
    _appendPointCopies<_FeatScanPoint<double>>(
        out, source, [level, &plain](_FeatScanPoint<double>& copy, const _ScanPoint<double>& from) noexcept {
            copy.level = level;
            plain &= from.extensionList() == nullptr;
        });
    return plain;
}

// A new surface, owned by the caller and not yet complete, with one frame per source frame that holds a
// scan line; its points are fit points at the given level. Waits for the frames of an incomplete source.
_ScanSurface<double>* _makeFeatScanSurface(const _ScanSurface<double>& source, int level);

// A new scan set owned by the caller: one complete surface copy per source surface, in order.
_ScanSet<double>* _makeFeatScanSet(const _ScanSet<double>& source, int level);

} // namespace ZELM
