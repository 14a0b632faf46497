/*
 * Keeps a surface's frames as owned pointers in a vector that is read and written under guards on
 * a per-surface sync object, so one thread can fill the surface while others read. addFrame
 * appends under the write guard and signals waiters. at and begin call waitForFrame, which loops
 * on sync->wait until the frame exists. The loop throws instead once the surface is complete or a
 * wait brings no new frame. Destruction wraps frame deletion in the sync object's teardown calls
 * before deleting it.
 */
#include "core/scan_surface.h"

#include <memory>

#include "errors/rv_exception.h"
#include "platform/zelmscan/scan_sync.h"

namespace ZELM {

namespace {
constexpr char indexOutOfRange[] = "Index out of range.";
constexpr char surfaceComplete[] = "Can't modify a completed surface.";
} // namespace

template <class T> _ScanSurface<T>::_ScanSurface(unsigned reserve) {
    frames.reserve(reserve);
    // Each surface makes its own sync object bound to itself, copies included.
    sync = ScanSurfaceSyncCreator(this);
}

template <class T>
_ScanSurface<T>::_ScanSurface(const _ScanSurface& other)
    : _ScanContainer<T>(other), complete(other.complete) {
    try {
        const int count = other.size();
        frames.reserve(count);
        for (int i = 0; i < count; ++i) {
            // Each source frame is fetched under the source's write guard and held in a unique_ptr
            // until stored. A throw then leaves only frames already in the vector, which the catch
            // deletes.
            auto copy = std::make_unique<_ScanFrame<T>>(*other.fetchForWrite(i));
            frames.push_back(copy.release());
        }
        sync = ScanSurfaceSyncCreator(this);
    } catch (...) {
        deleteFrames();
        throw;
    }
}

template <class T> _ScanSurface<T>::~_ScanSurface() {
    // Teardown begins before the frames go and ends before the sync object is deleted, so the sync
    // object outlives every frame deletion.
    sync->beginTeardown();
    deleteFrames();
    sync->endTeardown();
    delete sync;
}

template <class T> void _ScanSurface<T>::deleteFrames() {
    for (_ScanFrame<T>* frame : frames)
        delete frame;
    frames.clear();
}

template <class T> ScanPosition _ScanSurface<T>::begin() const {
    // A complete empty surface has no frame 0 to wait for, so end comes back at once; an
    // incomplete empty one waits.
    if (complete && size() == 0)
        return end();
    waitForFrame(0);
    return ScanPosition(this, 0);
}

template <class T> ScanPosition _ScanSurface<T>::beginUnsynchronized() const {
    // Never waits: an empty surface gives end even while it is being filled.
    return size() == 0 ? end() : ScanPosition(this, 0);
}

template <class T> ScanPosition _ScanSurface<T>::end() const {
    return ScanPosition(this, size());
}

template <class T> int _ScanSurface<T>::size() const {
    ScanSurfaceReadSyncGuard guard(sync);
    return static_cast<int>(frames.size());
}

template <class T> _ScanFrame<T>* _ScanSurface<T>::at(int i) const {
    // On an incomplete surface an index at or past size is not yet an error, since the frame may
    // still arrive; only the wait can reject it.
    if (i < 0 || (complete && i >= size()))
        throw EScanSurfaceRangeException(indexOutOfRange);
    if (!complete)
        waitForFrame(static_cast<unsigned>(i));
    ScanSurfaceReadSyncGuard guard(sync);
    return frames[i];
}

template <class T> bool _ScanSurface<T>::frameExists(unsigned i) const {
    ScanSurfaceReadSyncGuard guard(sync);
    return i < frames.size() && frames[i] != nullptr;
}

template <class T> void _ScanSurface<T>::waitForFrame(unsigned i) const {
    while (!frameExists(i)) {
        // A complete surface gets no more frames, and a wait that returns with nothing changed means
        // no other thread is filling this surface: either way the frame will never come.
        if (complete)
            throw EScanSurfaceRangeException(indexOutOfRange);
        // With 3 frames and a wait for frame 5, a signal that brings frame 3 leaves size 4 and the
        // loop waits again. A wakeup that leaves size at 3 throws.
        const int before = size();
        sync->wait();
        if (!complete && size() == before)
            throw EScanSurfaceRangeException(indexOutOfRange);
    }
}

template <class T> void _ScanSurface<T>::addFrame(_ScanFrame<T>* frame) {
    if (complete)
        throw EScanSurfaceComplete(surfaceComplete);
    // Completeness is checked before the guard is taken; the append and the signal both happen
    // under it.
    ScanSurfaceWriteSyncGuard guard(sync);
    frames.push_back(frame);
    sync->signal();
}

template <class T> _ScanFrame<T>* _ScanSurface<T>::fetchForWrite(int i) const {
    ScanSurfaceWriteSyncGuard guard(sync);
    return frames[i];
}

template <class T> ScanPosition _ScanSurface<T>::erase(ScanPosition first, ScanPosition last) {
    // Either end may equal size, but first may not pass last. On 4 frames, erase(1, 4) deletes
    // frames 1 to 3 and returns position 1.
    const bool valid = first.index() >= 0 && last.index() >= 0 && first.index() <= first.surface()->size() &&
                       last.index() <= last.surface()->size() && first.index() <= last.index();
    if (!valid)
        throw EScanSurfaceRangeException(indexOutOfRange);
    for (int i = first.index(); i < last.index(); ++i) {
        delete fetchForWrite(i);
        frames[i] = nullptr;
    }
    {
        ScanSurfaceWriteSyncGuard guard(sync);
        // One erase under the write guard removes the range and shifts the later frames down.
        frames.erase(frames.begin() + first.index(), frames.begin() + last.index());
    }
    return ScanPosition(this, first.index());
}

template <class T> int _ScanSurface<T>::forEachPoint(const ScanPointCallback& callback, ScanCursor& cursor) {
    cursor.surface = this;
    int visited = 0;
    // Never waits. end is re-read on each pass, so frames added during the walk are visited; null
    // slots are skipped.
    for (int i = beginUnsynchronized().index(); i < end().index(); ++i) {
        if (_ScanFrame<T>* frame = fetchForWrite(i))
            visited += frame->forEachPoint(callback, cursor);
    }
    cursor.surface = nullptr;
    return visited;
}

template class _ScanSurface<double>;

} // namespace ZELM
