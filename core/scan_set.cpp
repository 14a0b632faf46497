/*
 * Holds a scan's surfaces as owned raw pointers and builds deep copies or volume-filtered copies
 * of them. New frames and surfaces stay in a unique_ptr until their owner has taken them, so a
 * throw frees them. forEachPoint walks the surfaces in order, with the cursor pointing at this set
 * while it runs.
 */
#include "core/scan_set.h"

#include <memory>

namespace ZELM {

namespace {

// The part of one surface that lies in the volume, or null when nothing does.
template <class T>
std::unique_ptr<_ScanSurface<T>> surfaceInVolume(const _ScanSurface<T>& source,
                                                 const _GeoBoundingVol<T>& volume, bool useInside) {
    auto selected = std::make_unique<_ScanSurface<T>>();
    for (int i = 0; i < source.size(); ++i) {
        const _ScanFrame<T>* frame = source.at(i);
        if (!frame->hasScanLine())
            continue;
        std::unique_ptr<_ScanLine<T>> line(frame->getScanLine()->copyInVolume(volume, useInside));
        if (!line)
            continue;
        auto kept = std::make_unique<_ScanFrame<T>>();
        kept->setScanLine(line.release());
        selected->addFrame(kept.get());
        // The surface owns the frame only once addFrame has returned, so ownership is given up
        // after it; had addFrame thrown, the frame and its line would have been freed.
        kept.release();
    }
    // A surface that kept no line comes back null, and copyInVolume drops it.
    if (selected->size() == 0)
        return nullptr;
    // The copy gets no more frames, so it is marked complete and readers of it never wait.
    selected->complete = 1;
    return selected;
}

} // namespace

// A negative n gives an empty set.
template <class T> _ScanSet<T>::_ScanSet(int n) : surfaces(n > 0 ? n : 0, nullptr) {}

template <class T> _ScanSet<T>::_ScanSet(const _ScanSet& other) : _ScanContainer<T>(other) {
    try {
        // Reserving first means push_back cannot reallocate, so a surface just made by new is not
        // lost to a failing push_back.
        surfaces.reserve(other.surfaces.size());
        for (const _ScanSurface<T>* surface : other.surfaces)
            surfaces.push_back(surface != nullptr ? new _ScanSurface<T>(*surface) : nullptr);
    } catch (...) {
        // A constructor that throws runs no destructor, so the surfaces copied so far are deleted
        // here.
        clear();
        throw;
    }
}

template <class T> _ScanSet<T>::~_ScanSet() {
    clear();
}

template <class T> void _ScanSet<T>::clear() {
    for (_ScanSurface<T>* surface : surfaces)
        delete surface;
    surfaces.clear();
}

template <class T>
_ScanSet<T>* _ScanSet<T>::copyInVolume(const _GeoBoundingVol<T>& volume, bool useInside) const {
    auto selected = std::make_unique<_ScanSet>(0);
    for (const _ScanSurface<T>* surface : surfaces) {
        std::unique_ptr<_ScanSurface<T>> kept = surfaceInVolume(*surface, volume, useInside);
        if (!kept)
            continue;
        selected->surfaces.push_back(kept.get());
        kept.release();
    }
    return selected.release();
}

template <class T> int _ScanSet<T>::forEachPoint(const ScanPointCallback& callback, ScanCursor& cursor) {
    cursor.scanSet = this;
    int visited = 0;
    for (_ScanSurface<T>* surface : surfaces)
        visited += surface->forEachPoint(callback, cursor);
    // The cursor's set is reset only after a normal return; a callback that throws leaves it
    // pointing at this set.
    cursor.scanSet = nullptr;
    return visited;
}

template class _ScanSet<double>;

} // namespace ZELM
