// Edge line growth: the edge line refitted to every edge point within the segment limit of it until it
// takes in no other, then closed on the noise band of the points it took.
#include "feature/edge_line_growth.h"

#include <cmath>
#include <memory>

#include "core/geo_functions.h"
#include "core/math_stat.h"
#include "errors/rv_exception.h"
#include "fit/fit_point_walk.h"
#include "fit/new_fit_point.h"
#include "fit/noise_band_cut.h"
#include "fit/robust_line_fit.h"

namespace ZELM {

// The segment search proposes lines through three neighbouring edge points; where the lines cross
// the edge at an angle, the edge points step back and forth by up to a point spacing from line to
// line, so the segment it settles on may hold only a stretch of the edge and lean by a degree or
// more. The edge line is therefore refitted to every edge point within the segment limit of it,
// until it takes in no other points, and the segment ends follow it.
std::vector<bool> _EdgeLineGrowth::grow(const std::vector<_EdgeCandidate>& candidates, _GeoLine<double>& line,
                                        _GeoPoint<double>& start, _GeoPoint<double>& end) {
    const double limit = kSegmentLimitFactor * lineThreshold_;
    std::vector<bool> taken(candidates.size(), false);
    for (int pass = 0; pass < kMaxGrowthPasses; ++pass) {
        auto near = _newEmptyScanLine();
        bool changed = false;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const _GeoPoint<double>& foot = candidates[i].foot;
            const bool in = _distance(foot, _project(foot, line)) <= limit;
            changed = changed || in != taken[i];
            taken[i] = in;
            if (in)
                _appendFitPoint(*near, _newFitPointAt(foot, selectedLevel_, 0.0f));
        }
        if (!changed || near->points.size() < 3)
            break;
        if (!fitEdgeLine(*near, line))
            break;
        start = _project(_fitPoint(near->points.front()).getPoint(), line);
        end = _project(_fitPoint(near->points.back()).getPoint(), line);
    }
    leaveOutStrays(candidates, taken, line, start, end);
    return taken;
}

bool _EdgeLineGrowth::fitEdgeLine(const _ScanLine<double>& points, _GeoLine<double>& line) const {
    MathStat<double> statistics;
    try {
        _robustFitLine(points, line, statistics, selectedLevel_, lineThreshold_);
    } catch (const EFeatException&) {
        return false;
    }
    return true;
}

// The growth takes in every edge point within the segment limit, so an edge point that a stray
// sample or a burst put a few hundred micrometres off the edge still pulls the line by its offset over
// the number of lines. The line closes as every robust fit does: the taken points beyond their noise
// band are left out and the line is fitted once more; with none beyond it stays as grown.
void _EdgeLineGrowth::leaveOutStrays(const std::vector<_EdgeCandidate>& candidates, std::vector<bool>& taken,
                                     _GeoLine<double>& line, _GeoPoint<double>& start, _GeoPoint<double>& end) {
    _NoiseBandCut band(candidates.size());
    distances_.clear();
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (taken[i]) {
            distances_.push_back(_distance(candidates[i].foot, _project(candidates[i].foot, line)));
            band.take(distances_.back(), _vectorOf(candidates[i].foot));
        }
    const float cutoff = band.cutoff();
    if (std::isinf(cutoff))
        return;
    auto near = _newEmptyScanLine();
    std::vector<bool> kept = taken;
    for (std::size_t i = 0, k = 0; i < candidates.size(); ++i) {
        if (!taken[i])
            continue;
        kept[i] = !(float(distances_[k++]) > cutoff);
        if (kept[i])
            _appendFitPoint(*near, _newFitPointAt(candidates[i].foot, selectedLevel_, 0.0f));
    }
    if (near->points.size() < 3 || !fitEdgeLine(*near, line))
        return;
    taken = kept;
    start = _project(_fitPoint(near->points.front()).getPoint(), line);
    end = _project(_fitPoint(near->points.back()).getPoint(), line);
}

} // namespace ZELM
