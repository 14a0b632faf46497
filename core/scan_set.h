#pragma once

#include <vector>

#include "core/geo_bounding_vol.h"
#include "core/scan_container.h"
#include "core/scan_surface.h"

namespace ZELM {

// The surfaces of one scan, in order; the set owns them.
template <class T> class _ScanSet : public _ScanContainer<T> {
public:
    // n null entries; the system passes 0 and appends surfaces.
    explicit _ScanSet(int n = 0);
    // Deep: copies of every surface.
    _ScanSet(const _ScanSet& other);
    ~_ScanSet() override;

    void clear();

    // A new set (owned by the caller) holding copies of the points inside (useInside) or outside the
    // volume, one new frame per line that kept a point; surfaces that kept nothing are left out.
    _ScanSet* copyInVolume(const _GeoBoundingVol<T>& volume, bool useInside) const;

    int forEachPoint(const ScanPointCallback& callback, ScanCursor& cursor) override;

    std::vector<_ScanSurface<T>*> surfaces;
};

extern template class _ScanSet<double>;

} // namespace ZELM
