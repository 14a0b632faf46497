#pragma once

#include <vector>

#include "core/math_vector.h"
#include "core/scan_surface.h"
#include "platform/zelmutil/cb_functor.h"

namespace ZELM {

enum StitchMethod : int { PointToPlane = 0 };

// Moves overlapping surfaces so that they agree: point-to-plane iterated closest points, each movable
// surface against all the others, paired both ways. Surfaces are moved in place, and only when the whole
// run succeeded.
class ScanStitchTool {
public:
    // Called with the mask of the event and the progress position 0..100, at least once every
    // kPointsPerProgress points of work (the position may repeat), so a caller can keep a user
    // interface answering from it.
    using ProgressCallback = CBFunctor2<unsigned, int>;
    static constexpr std::size_t kPointsPerProgress = 16384;

    // No point may move farther than movementLimit (micrometres) from where it started. Throws
    // EScanException for a negative or NaN limit.
    explicit ScanStitchTool(double movementLimit);

    // A fixed surface only serves as reference. When none is fixed, the first one added stays. Null
    // pointers and surfaces added before are passed over.
    void addSurfacePointer(_ScanSurface<double>* surface, bool fixed);

    // As an observer list attaches: the mask is ORed into an equal entry, or a new entry is appended.
    void attach(const ProgressCallback& callback, unsigned mask);
    void detach(const ProgressCallback& callback, unsigned mask);

    // Throws EScanException for a negative iteration count; any error leaves every surface as it was.
    // Progress rises to 100 also for 0 iterations.
    void stitchSurfaces(int maxIterations, StitchMethod method);

    double movementLimit() const { return movementLimit_; }

    // A motion of a surface that its overlap with the others does not fix, so the last run left it
    // as it was: a translation along `direction`, or a rotation about the axis along `direction`
    // through `point` (micrometres, where the surface ended).
    struct HeldDirection {
        std::size_t surface; // in the order added
        bool rotation;
        MathVector direction;
        MathVector point;
    };
    // Of the last successful run, per moved surface in order, translations first.
    const std::vector<HeldDirection>& heldDirections() const { return held_; }

private:
    struct Entry {
        _ScanSurface<double>* surface;
        bool fixed;
    };
    struct Observer {
        ProgressCallback callback;
        unsigned mask;
    };

    void notifyProgress(int position) const;

    double movementLimit_;
    std::vector<Entry> surfaces_;
    std::vector<Observer> observers_;
    std::vector<HeldDirection> held_;
};

} // namespace ZELM
