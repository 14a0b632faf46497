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

    // For a copier that made every point of the line: each is of a class declared plain, in a slot of
    // slotSize bytes, with no extension list. Releasing the line then hands the slots back from the
    // pointers alone instead of reading every point; clear() forgets it. A line so marked takes no point
    // of another class and gives none an extension list.
    void markPlainPoints(std::size_t slotSize) { plainSlotSize_ = slotSize; }

    std::vector<_ScanPoint<T>*> points;
    bool IsRectified = false;

private:
    std::size_t plainSlotSize_ = 0;
};

extern template class _ScanLine<double>;

} // namespace ZELM
