#pragma once

namespace ZELM {

template <class T> class _ScanSurface;

// A frame index on a surface. On a surface that is still being filled, a move past the frames that
// exist waits for the frame it lands on; the end position (index == frame count) never waits.
class ScanPosition {
public:
    ScanPosition(const _ScanSurface<double>* surface, int index) : surface_(surface), index_(index) {}

    const _ScanSurface<double>* surface() const { return surface_; }
    int index() const { return index_; }

    ScanPosition& operator++();
    ScanPosition operator++(int);
    ScanPosition operator--(int);
    ScanPosition operator+(int n) const;
    ScanPosition operator-(int n) const;

    bool operator==(const ScanPosition& other) const {
        return surface_ == other.surface_ && index_ == other.index_;
    }

private:
    // Waits as the surface's rule says before the position lands on `index`.
    ScanPosition& moveTo(int index);

    const _ScanSurface<double>* surface_;
    int index_;
};

} // namespace ZELM
