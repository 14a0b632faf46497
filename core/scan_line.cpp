/*
 * A line owns its points. Construction makes default points, and copying appends pool-backed
 * copies. clear() and the destructor return them, through the slot-only path when the line was
 * marked plain and through deletePoints otherwise. copyInVolume filters points into a new line,
 * and forEachPoint hands each point to the callback through the cursor.
 */
#include "core/scan_line.h"

#include <memory>

namespace ZELM {

template <class T> _ScanLine<T>::_ScanLine(unsigned n) {
    points.reserve(n);
    // After reserve only new can throw; clear() then frees the points already made.
    try {
        for (unsigned i = 0; i < n; ++i)
            points.push_back(new _ScanPoint<T>());
    } catch (...) {
        clear();
        throw;
    }
}

template <class T>
_ScanLine<T>::_ScanLine(const _ScanLine& other) : _ScanContainer<T>(other), IsRectified(other.IsRectified) {
    try {
        // On a throw, the copies already appended stay in points and clear() releases them.
        copyPoints(other);
    } catch (...) {
        clear();
        throw;
    }
}

template <class T> _ScanLine<T>::~_ScanLine() {
    clear();
}

template <class T> void _ScanLine<T>::clear() {
    if (plainSlotSize_ != 0)
        _ScanPoint<T>::releasePlainPoints(points.data(), points.size(), plainSlotSize_);
    else
        _ScanPoint<T>::deletePoints(points.data(), points.size());
    points.clear();
    plainSlotSize_ = 0;
}

template <class T> void _ScanLine<T>::copyPoints(const _ScanLine& other) {
    plainSlotSize_ = 0; // the copies are scan points, which need not share the marked slot size
    _appendPointCopies<_ScanPoint<T>>(points, other.points,
                                      [](_ScanPoint<T>&, const _ScanPoint<T>&) noexcept {});
}

template <class T>
_ScanLine<T>* _ScanLine<T>::copyInVolume(const _GeoBoundingVol<T>& volume, bool useInside) const {
    // Built with 0 points so the result holds only the copies; each copy stays in a unique_ptr
    // until push_back has succeeded.
    auto selected = std::make_unique<_ScanLine>(0u);
    for (const _ScanPoint<T>* point : points) {
        const bool keep =
            useInside ? volume.isInside(point->position()) : volume.isOutside(point->position());
        if (!keep)
            continue;
        auto copy = std::make_unique<_ScanPoint<T>>(*point);
        selected->points.push_back(copy.get());
        copy.release();
    }
    if (selected->points.empty())
        return nullptr;
    return selected.release();
}

template <class T> int _ScanLine<T>::forEachPoint(const ScanPointCallback& callback, ScanCursor& cursor) {
    int visited = 0;
    for (_ScanPoint<T>* point : points) {
        cursor.point = point;
        callback(cursor);
        ++visited;
    }
    cursor.point = nullptr;
    return visited;
}

template class _ScanLine<double>;

} // namespace ZELM
