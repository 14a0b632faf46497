// A band about a plane widened while it holds too few points, its widths counted on one walk.

#include "fit/widening_band.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "core/geo_plane_box_vol.h"
#include "fit/fit_point_walk.h"
#include "fit/point_labelling.h"

namespace ZELM {

namespace {

constexpr std::size_t kCountedWidths = 16;

// The band's half-widths in turn, each checked as the band volume checks it.
std::vector<double> widthsOf(const _WideningBand& band) {
    std::vector<double> widths;
    double halfWidth = band.halfWidth;
    widths.push_back(_GeoPlaneBoxVol<double>(_GeoPlane<double>(), halfWidth).getBandSize());
    for (int widening = 0; widening < band.widenings; ++widening) {
        halfWidth *= band.factor;
        widths.push_back(_GeoPlaneBoxVol<double>(_GeoPlane<double>(), halfWidth).getBandSize());
    }
    return widths;
}

// Labels by the band of one width, handing every point to `step` after its label; returns how many passed.
unsigned labelByWidth(const _ScanSet<double>& set, const _GeoPlane<double>& plane, double halfWidth,
                      int minLevel, int passLevel, int failLevel, bool leaveFailing, _PlaneStepSums& step) {
    step = _PlaneStepSums(step.minLevel(), step.limit());
    return _labelPointsInVolumeThen(set, _GeoPlaneBoxVol<double>(plane, halfWidth), false, minLevel,
                                    passLevel, failLevel, leaveFailing,
                                    [&](const _FeatScanPoint<double>& point) { step.take(point); });
}

} // namespace

int _labelInWideningBand(const _ScanSet<double>& set, const _GeoPlane<double>& plane,
                         const _WideningBand& band, int wanted, int minLevel, int passLevel, int failLevel,
                         bool leaveFailing, _PlaneStepSums& step) {
    const std::vector<double> widths = widthsOf(band);
    // The first walk labels by the first width, as the band volume tests (its distance taken once for
    // every width), and counts the selected points by the first width that holds them: the widths grow,
    // so a point outside one is outside those before it. A fixed number of widths, those past the band's
    // never exceeded, keeps the count free of a loop whose end would be mispredicted per point.
    std::array<double, kCountedWidths> counted;
    counted.fill(std::numeric_limits<double>::infinity());
    std::copy_n(widths.begin(), std::min(widths.size(), counted.size()), counted.begin());
    std::array<unsigned, kCountedWidths + 1> byFirstWidth{};
    _PlaneStepSums sums(step.minLevel(), step.limit()); // a local: its sums stay in registers
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        const MathVector& p = _coordinates(point);
        const bool finite = _isFinite(p);
        const double distance = _distanceFromPlane(plane, p);
        std::size_t outside = 0;
        for (const double width : counted)
            outside += std::size_t(distance > width);
        byFirstWidth[outside] += unsigned((point.level >= minLevel) & finite);
        _applyLabel(point, finite & (outside == 0), minLevel, passLevel, failLevel, leaveFailing);
        sums.take(point);
    });
    step = sums;
    std::size_t last = 0;
    unsigned passing = byFirstWidth[0];
    while (int(passing) < wanted && last + 1 < std::min(widths.size(), counted.size()))
        passing += byFirstWidth[++last];
    if (last > 0)
        passing = labelByWidth(set, plane, widths[last], minLevel, passLevel, failLevel, leaveFailing, step);
    // Widths past those counted, a walk each.
    while (int(passing) < wanted && last + 1 < widths.size())
        passing =
            labelByWidth(set, plane, widths[++last], minLevel, passLevel, failLevel, leaveFailing, step);
    return int(passing);
}

} // namespace ZELM
