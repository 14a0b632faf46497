// An S-type corner's outer face from the ends of its scan lines.
#include "feature/s_type_line_end_face.h"

#include <cstddef>
#include <vector>

#include "core/math_stat.h"
#include "feature/s_type_band_labelling.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/robust_plane_fit.h"

namespace ZELM {

namespace {

// Where the last k + 1 selected points of the line start (the line's size when it has none).
std::size_t firstOfLastSelected(const std::vector<_ScanPoint<double>*>& points, unsigned k) {
    // Ends as the index of the earliest of the last k + 1 selected points; it stays at the line's
    // size only when no point is selected.
    std::size_t from = points.size();
    unsigned taken = 0;
    // Walks back from the line's end and stops once k + 1 selected points are counted. With k = 1
    // and selected points at indices 2, 5 and 7 of 8, it stops after index 5 and returns 5.
    for (std::size_t i = points.size(); i > 0 && taken <= k; --i)
        if (_fitPoint(points[i - 1]).level >= _kSTypeSelected) {
            from = i - 1;
            ++taken;
        }
    return from;
}

} // namespace

void _robustFaceAtLineEnds(const _ScanSurface<double>& surface, unsigned k, int end, double planeThreshold,
                           _FitPointView& points, _GeoPlane<double>& face) {
    _PlaneStepSums firstStep(_kSTypeSelected, _planeFitThresholdOrSystem(planeThreshold));
    points.clear();
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        const std::vector<_ScanPoint<double>*>& linePoints = _points(line);
        // End 0 starts at the line's first point. End 1 starts where the last k + 1 selected
        // points begin, so the forward walk takes exactly those points, or all of them on a
        // shorter line.
        const std::size_t from = end == 0 ? 0 : firstOfLastSelected(linePoints, k);
        unsigned taken = 0;
        for (std::size_t i = from; i < linePoints.size() && taken <= k; ++i) {
            _FeatScanPoint<double>& point = _fitPoint(linePoints[i]);
            if (point.level >= _kSTypeSelected) {
                points.add(&point);
                // The first step sums exactly the gathered points, so the fit starts from their
                // plane.
                firstStep.take(point);
                ++taken;
            }
        }
    });
    MathStat<double> statistics;
    _robustFitPlane(points.set(), face, statistics, _kSTypeSelected, planeThreshold, &firstStep,
                    _OutlierLevels::Leave);
    // Raises every gathered point back to selected, including any the fit set aside.
    _setLevel(points, _kSTypeSelected);
}

} // namespace ZELM
