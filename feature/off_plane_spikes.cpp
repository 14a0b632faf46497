// Stray points off a sheet: short runs off the plane whose projection stands off the row.
#include "feature/off_plane_spikes.h"

#include <array>
#include <optional>

#include "core/math_stat.h"
#include "core/scan_line.h"
#include "feature/sheet_opening_frame.h"
#include "fit/feat_scan_point.h"
#include "fit/fit_point_walk.h"
#include "fit/noise_band_cut.h"
#include "fit/point_labelling.h"

namespace ZELM {

namespace {

constexpr int kSelected = kOpeningSelected;

// An outlier along a tilted view axis also stands sideways of its place in the sheet: beyond the
// boundary search's least gap it opens a gap of its own, whose sides are taken for the rim, and one
// thrown into the opening stands inside the rim; either pulls the circle (by millimetres where there are
// many). A spike of at most a few points farther from the plane than the limit (or than the band of the
// sheet's own noise: strays a tenth of a millimetre off a plate tilted 45 degrees stand as far sideways),
// whose projection lies more than half a point spacing off its place in the row beside both neighbours on the
// plane (or that has none: outliers thrown into the ring band from a line outside it), takes no part in the
// boundary search. Where the view axis is the plane's normal the projection stays in its place and the point
// is kept (the last point before the rim may be one); a longer run off the plane is part of the surface.
class OffPlaneSpikes {
public:
    OffPlaneSpikes(const _GeoPlane<double>& plane, double limit, double pointSpacing)
        : plane_(plane), limit_(limit), pointSpacing_(pointSpacing) {}

    void setAside(const _ScanLine<double>& line) const {
        std::array<_FeatScanPoint<double>*, kLongestSpike> run{};
        std::size_t runLength = 0;
        bool longRun = false;
        std::optional<MathVector> before;
        for (_ScanPoint<double>* scanPoint : line.points) {
            _FeatScanPoint<double>& point = _fitPoint(scanPoint);
            if (point.level < kSelected)
                continue;
            if (point.residual > limit_) {
                if (runLength < kLongestSpike)
                    run[runLength++] = &point;
                else
                    longRun = true;
                continue;
            }
            const MathVector after = projected(point);
            if (!longRun)
                settle(run, runLength, before, after);
            before = after;
            runLength = 0;
            longRun = false;
        }
        if (!longRun)
            settle(run, runLength, before, std::nullopt);
    }

private:
    static constexpr std::size_t kLongestSpike = 3;

    MathVector projected(const _ScanPoint<double>& point) const {
        const MathVector p = _coordinates(point);
        const MathVector& n = plane_.getNormal();
        return p - n * (p - _vectorOf(plane_.getPoint())).dot(n);
    }

    void settle(const std::array<_FeatScanPoint<double>*, kLongestSpike>& run, std::size_t runLength,
                const std::optional<MathVector>& before, const std::optional<MathVector>& after) const {
        for (std::size_t k = 0; k < runLength; ++k) {
            const MathVector p = projected(*run[k]);
            const bool inRowBefore =
                before && (p - *before).length() <= (static_cast<double>(k) + 1.5) * pointSpacing_;
            const bool inRowAfter =
                after && (p - *after).length() <= (static_cast<double>(runLength - k) + 0.5) * pointSpacing_;
            if (!inRowBefore && !inRowAfter)
                run[k]->level = 1;
        }
    }

    const _GeoPlane<double>& plane_;
    double limit_;
    double pointSpacing_;
};

// The band of the sheet's own noise: the residuals within the limit, as a robust fit closes.
double sheetNoiseLimit(const _ScanSet<double>& set, double limit, unsigned expected) {
    _NoiseBandCut band(expected);
    _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) {
        if (point.level >= kSelected && point.residual <= limit)
            band.take(point.residual, _coordinates(point));
    });
    const double cutoff = band.cutoff();
    return cutoff < limit ? cutoff : limit;
}

} // namespace

void _setAsideOffPlaneSpikes(const _ScanSet<double>& set, const _GeoPlane<double>& plane, double limit,
                             double pointSpacing) {
    MathStat<double> sheet;
    _computeResiduals(set, kSelected, limit, plane, sheet);
    const OffPlaneSpikes spikes(plane, sheetNoiseLimit(set, limit, sheet.getSampleSize()), pointSpacing);
    _forEachScanLine(set, [&](const _ScanLine<double>& line) { spikes.setAside(line); });
}

} // namespace ZELM
