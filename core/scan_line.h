#pragma once

#include <vector>

#include "core/geo_bounding_vol.h"
#include "core/scan_container.h"
#include "core/scan_point.h"

namespace ZELM {

// The measured points of one frame, in scan order; the line owns them.
template <class T> class _ScanLine : public _ScanContainer<T> {
public:
    // n points at the origin, without extension lists. The default of 16 is what the format readers
    // expect to replace; they build lines with an explicit count.
    explicit _ScanLine(unsigned n = 16);
    _ScanLine(const _ScanLine& other);
    ~_ScanLine() override;

    void clear();

    // Appends a copy of each point of `other`, in order.
    void copyPoints(const _ScanLine& other);

    // A new line with copies of the points inside (useInside) or outside the volume; null when none.
    _ScanLine* copyInVolume(const _GeoBoundingVol<T>& volume, bool useInside) const;

    int forEachPoint(const ScanPointCallback& callback, ScanCursor& cursor) override;

    std::vector<_ScanPoint<T>*> points;
    bool IsRectified = false;
};

extern template class _ScanLine<double>;

} // namespace ZELM
