#pragma once

#include <vector>

#include "core/scan_container.h"
#include "core/scan_frame.h"
#include "core/scan_position.h"

namespace ZELM {

class ScanSurfaceSyncInterface;

// A sequence of frames, possibly still being filled: until `complete` is 1, readers of frames that do
// not exist yet wait on the sync object. The system runs on one thread, where nothing can add a frame
// while a walk waits: such a wait ends in EScanSurfaceRangeException instead of hanging.
template <class T> class _ScanSurface : public _ScanContainer<T> {
public:
    explicit _ScanSurface(unsigned reserve = 0);
    // Deep: copies of the frames, the same complete flag, a sync object of its own.
    _ScanSurface(const _ScanSurface& other);
    ~_ScanSurface() override;

    // The first frame; waits for frame 0 while the surface is empty and not complete.
    ScanPosition begin() const;
    ScanPosition beginUnsynchronized() const;
    ScanPosition end() const;

    int size() const;

    // Frame i. Negative indices, and indices past the end of a complete surface, throw
    // EScanSurfaceRangeException; on an incomplete surface it waits for frame i.
    _ScanFrame<T>* at(int i) const;

    // Returns once frame i exists (see the class comment for what happens on one thread).
    void waitForFrame(unsigned i) const;

    // Takes ownership of `frame`, unless the surface is complete (EScanSurfaceComplete; the frame stays
    // the caller's).
    void addFrame(_ScanFrame<T>* frame);

    // Deletes the frames in [first, last) and closes the gap; returns (this, first.index()).
    ScanPosition erase(ScanPosition first, ScanPosition last);

    int forEachPoint(const ScanPointCallback& callback, ScanCursor& cursor) override;

    // Open to the code that builds and reads the structure; frame access goes through the guards.
    std::vector<_ScanFrame<T>*> frames;
    int complete = 0;
    ScanSurfaceSyncInterface* sync = nullptr;

private:
    bool frameExists(unsigned i) const;
    _ScanFrame<T>* fetchForWrite(int i) const;
    void deleteFrames();
};

extern template class _ScanSurface<double>;

} // namespace ZELM
