// Sphere extraction: the robust sphere fit (algebraic fits on a shell that narrows about the last
// sphere, finished by least squared distances) over level-100 copies of the scan, optionally limited to
// a search sphere about the nominal.
#include <algorithm>
#include <memory>

#include "core/geo_sphere.h"
#include "core/geo_sphere_vol.h"
#include "core/math_stat.h"
#include "core/scan_frame.h"
#include "core/scan_set.h"
#include "core/scan_surface.h"
#include "errors/rv_exception.h"
#include "feature/feat_extraction.h"
#include "feature/feat_result_record.h"
#include "feature/feat_sphere.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/point_labelling.h"
#include "fit/robust_fit.h"
#include "fit/sphere_geometric_finish.h"
#include "platform/zelmscan/scan_sync.h"

namespace ZELM {

namespace {

constexpr int kCopyLevel = 100;

constexpr const char* kNotFound = "Sphere-fit: Unable to extract feature";

// The centre must be held within its accuracy by the data: on a small, shallow, sparse and noisy cap the
// least-squares sphere itself strays that far, and no fit on those points does better. Two standard
// errors: at one, a centre read 2.5 of them off (about one draw in a hundred) passes beyond the goal.
constexpr double kCentreAccuracy = 25.0; // um
constexpr double kCentreStandardErrors = 2.0;

bool hasSearchSphere(const _FeatSphere<double>& nominal) {
    return nominal.getSearchRadius() > 0.0;
}

// One line copied into fit points at the copy level; with `sums`, the new points are added to them while
// the line is still in the cache.
std::unique_ptr<_ScanLine<double>> copyLine(const _ScanLine<double>& source, SphereFitSums* sums) {
    auto line = std::make_unique<_ScanLine<double>>(0u);
    line->IsRectified = source.IsRectified;
    line->points.reserve(source.points.size());
    for (const _ScanPoint<double>* point : source.points) {
        auto copy = std::make_unique<_FeatScanPoint<double>>(*point);
        copy->level = kCopyLevel;
        line->points.push_back(copy.release());
    }
    if (sums != nullptr)
        _addLineToSphereFitSums(*line, *sums);
    return line;
}

// The working copy: every surface of the input, in order, as a complete surface of fit points at the
// copy level, frames as the extractors' copy makes them.
std::unique_ptr<_ScanSet<double>> copyScan(const _ScanSet<double>& input, SphereFitSums* sums) {
    auto set = std::make_unique<_ScanSet<double>>(0);
    for (const _ScanSurface<double>* source : input.surfaces) {
        auto surface = std::make_unique<_ScanSurface<double>>(0);
        _forEachScanLine(*source, [&](const _ScanLine<double>& line) {
            auto frame = std::make_unique<_ScanFrame<double>>();
            frame->setScanLine(copyLine(line, sums).release());
            frame->getSync()->setState(FULL);
            surface->addFrame(frame.get());
            frame.release();
        });
        surface->complete = 1;
        set->surfaces.push_back(surface.get());
        surface.release();
    }
    return set;
}

// With a search radius only the points of the search sphere take part; without one, every point.
int labelSearchSphere(const _FeatSphere<double>& nominal, const _ScanSet<double>& scratch) {
    if (!hasSearchSphere(nominal)) {
        return 1;
    }
    const _GeoSphereVol<double> searchSphere(
        _GeoSphere<double>(nominal.getLocation(), nominal.getSearchRadius()));
    _labelPointsInVolume(scratch, searchSphere, false, 1, 100, 1, false);
    return 100;
}

// `firstSums`, when the copy took them, are the sums over every point of the scratch set.
_GeoSphere<double> fitSphere(const _ScanSet<double>& scratch, int minLevel, double threshold,
                             const SphereFitSums* firstSums, MathStat<double>& statistics) {
    _GeoSphere<double> sphere;
    try {
        if (firstSums != nullptr)
            _robustFitWithFirstSums(scratch, sphere, statistics, minLevel, threshold, *firstSums);
        else
            _robustFit(scratch, sphere, statistics, minLevel, threshold);
    } catch (const EFeatExceededFitThreshold&) {
        throw EFeatFeatureNotFound(kNotFound);
    }
    return sphere;
}

// Refuses the sphere whose centre the points cannot hold within the goal: the standard error of their
// least-squares centre from their own noise, strays the fit kept set aside (a burst within the fit's band
// would inflate it), plus how far those strays pull the centre off it. The points are those within the
// fit's band (three noise sigmas of it, at least the threshold, so exact data keep their points).
void requireCentreHeld(const _ScanSet<double>& scratch, int minLevel, double threshold,
                       const _GeoSphere<double>& sphere, const MathStat<double>& statistics) {
    const double band = std::max(3.0 * statistics.getOneSigmaError(), _sphereFitThresholdOrSystem(threshold));
    const SphereCentreHold hold =
        _sphereCentreHold(scratch, minLevel, band, sphere.getCenter().getCoordinates(), sphere.getRadius());
    if (!(kCentreStandardErrors * hold.standardError + hold.offset <= kCentreAccuracy))
        throw EFeatFeatureNotFound(kNotFound);
}

std::unique_ptr<_FeatSphere<double>> sphereRecord(const _GeoSphere<double>& sphere,
                                                  const MathStat<double>& statistics) {
    auto result = _newResultRecord<_FeatSphere<double>>();
    result->setRadius(sphere.getRadius());
    result->setLocation(sphere.getCenter());
    result->setAxisStatistics(0, statistics);
    return result;
}

} // namespace

template <class T> std::unique_ptr<_FeatCommon<T>> _FeatSphere<T>::extract(const _ScanSet<T>& scanSet) {
    const FeatLocalSphereFitThreshold threshold; // raises before any scratch data exists
    const bool sumWhileCopying = !hasSearchSphere(*this);
    // The copy keeps the points in their order, so the input's reference point is the copy's.
    SphereFitSums firstSums(sumWhileCopying ? _sphereFitReference(scanSet) : MathVector());
    return _runExtraction(
        copyScan(scanSet, sumWhileCopying ? &firstSums : nullptr), [&](FeatScratch<_ScanSet<T>>& scratch) {
            const int minLevel = labelSearchSphere(*this, scratch.get());
            MathStat<double> statistics;
            const _GeoSphere<double> sphere = fitSphere(scratch.get(), minLevel, threshold.getValue(),
                                                        sumWhileCopying ? &firstSums : nullptr, statistics);
            requireCentreHeld(scratch.get(), minLevel, threshold.getValue(), sphere, statistics);
            scratch.release();
            return std::unique_ptr<_FeatCommon<T>>(sphereRecord(sphere, statistics));
        });
}

template std::unique_ptr<_FeatCommon<double>> _FeatSphere<double>::extract(const _ScanSet<double>&);

} // namespace ZELM
