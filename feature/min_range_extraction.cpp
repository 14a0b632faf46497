// Minimum range extraction: the extreme point along the direction of every scan line, after short
// excursions are set aside, then the extreme of those; optionally only within a search sphere.
#include <memory>
#include <optional>

#include "core/geo_sphere.h"
#include "core/geo_sphere_vol.h"
#include "core/math_vector.h"
#include "core/scan_line.h"
#include "core/scan_position.h"
#include "core/scan_set.h"
#include "errors/rv_exception.h"
#include "feature/feat_extraction.h"
#include "feature/feat_min_range.h"
#include "feature/feat_result_record.h"
#include "fit/extreme_point.h"
#include "fit/feat_scan_point.h"
#include "fit/new_fit_point.h"
#include "fit/point_labelling.h"

namespace ZELM {

namespace {

constexpr int kSelected = 100;
constexpr double kMaxJumpGap = 100.0;

// Nothing selected where the extreme point is sought: no point at all.
std::optional<_GeoPoint<double>> extremePointOrNone(const _ScanLine<double>& line,
                                                    const MathVector& direction) {
    try {
        return _findExtremePoint(line, direction, kSelected);
    } catch (const EFeatIntersectionPointNotFound&) {
        return std::nullopt;
    }
}

// One extreme point per scan line, each line cleaned of jumps first; lines without a selected point are
// passed over.
std::optional<_GeoPoint<double>> extremeOfLineExtremes(const _ScanSurface<double>& surface,
                                                       const MathVector& direction) {
    std::unique_ptr<_ScanLine<double>> extremes = _newEmptyScanLine();
    for (ScanPosition pos = surface.begin(); pos != surface.end(); ++pos) {
        const _ScanLine<double>& line = *surface.at(pos.index())->getScanLine();
        _markJumpPoints(line, kMaxJumpGap, kSelected, 1);
        if (const std::optional<_GeoPoint<double>> extreme = extremePointOrNone(line, direction)) {
            _appendFitPoint(*extremes, _newFitPointAt(*extreme, kSelected, 0.0f));
        }
    }
    return extremePointOrNone(*extremes, direction);
}

std::optional<_GeoPoint<double>> findMinRangePoint(const _ScanSet<double>& set, const MathVector& direction) {
    if (set.surfaces.empty()) {
        return std::nullopt;
    }
    const _ScanSurface<double>& surface = *set.surfaces.front();
    if (surface.size() == 1) {
        return extremePointOrNone(*surface.at(0)->getScanLine(), direction);
    }
    return extremeOfLineExtremes(surface, direction);
}

} // namespace

template <class T> std::unique_ptr<_FeatCommon<T>> _FeatMinRange<T>::extract(const _ScanSet<T>& scanSet) {
    const MathVector direction = this->getDirection();
    auto result = _runExtraction(_makeExtractionScratch(scanSet), [&](FeatScratch<_ScanSet<T>>& scratch) {
        _ScanSet<T>& set = scratch.get();
        if (this->searchRadius_ > 0) {
            const _GeoSphereVol<T> sphere(_GeoSphere<T>(this->location_, this->searchRadius_));
            _labelPointsInVolume(set, sphere, false, 1, kSelected, 1, false);
        }
        const std::optional<_GeoPoint<T>> extreme = findMinRangePoint(set, direction);
        scratch.release();
        std::unique_ptr<_FeatCommon<T>> record;
        if (extreme) {
            record = _newResultRecord<_FeatMinRange<T>>(*extreme, direction);
        }
        return record;
    });
    // Raised outside the frame, so it reaches the caller as this class itself.
    if (!result) {
        throw EFeatFeatureNotFound("MinRange: Extreme point not found within selected volume.");
    }
    return result;
}

template std::unique_ptr<_FeatCommon<double>> _FeatMinRange<double>::extract(const _ScanSet<double>&);

} // namespace ZELM
