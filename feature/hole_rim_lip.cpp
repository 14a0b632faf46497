// The sheet's own noise leaves a boundary point within a few sigmas of its plane; the lip's points stand
// up to its height. The lowest of them are where the flank the view faces meets the bore within the
// noise, and points grazed off the crest stand near its top.
#include "feature/hole_rim_lip.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/geo_functions.h"
#include "fit/feat_scan_point.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

namespace {

constexpr int kSetAside = 1;
constexpr double kSigmas = 3.0;
constexpr double kTopShare = 0.9; // the lip's height: the point above nine in ten of those on it
constexpr double kCrestShare = 0.5;
// A lip stands under the ends of many lines; the sheet's noise goes beyond three sigmas at about one in
// 700, strays at a few in a hundred: one point in four.
constexpr std::size_t kLipPointsPer = 4;

} // namespace

unsigned _setAsideLipCrestPoints(_ScanLine<double>& line, const _GeoPlane<double>& plane,
                                 const MathVector& outside, double noiseSigma, int minLevel) {
    const MathVector up = plane.getNormal().dot(outside) < 0.0 ? -plane.getNormal() : plane.getNormal();
    const MathVector origin = _vectorOf(plane.getPoint());
    const double depth = kSigmas * noiseSigma;
    const auto height = [&](const _FeatScanPoint<double>& point) {
        return (_coordinates(point) - origin).dot(up);
    };
    std::vector<double> onLip;
    std::size_t selected = 0;
    _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) {
        if (point.level < minLevel)
            return;
        ++selected;
        if (height(point) > depth)
            onLip.push_back(height(point));
    });
    if (onLip.empty() || onLip.size() * kLipPointsPer < selected)
        return 0;
    const auto top =
        onLip.begin() + static_cast<std::ptrdiff_t>(kTopShare * static_cast<double>(onLip.size() - 1));
    std::nth_element(onLip.begin(), top, onLip.end());
    const double crest = std::max(depth, kCrestShare * *top);
    unsigned setAside = 0;
    _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) {
        if (point.level >= minLevel && height(point) > crest) {
            point.level = kSetAside;
            ++setAside;
        }
    });
    return setAside;
}

} // namespace ZELM
