// Sphere extraction: the robust sphere fit (algebraic fits on a shell that narrows about the last
// sphere) over level-100 copies of the scan, optionally limited to a search sphere about the nominal.
#include <memory>

#include "core/geo_sphere.h"
#include "core/geo_sphere_vol.h"
#include "core/math_stat.h"
#include "errors/rv_exception.h"
#include "core/scan_set.h"
#include "feature/feat_extraction.h"
#include "feature/feat_result_record.h"
#include "feature/feat_sphere.h"
#include "fit/feat_threshold.h"
#include "fit/point_labelling.h"
#include "fit/robust_fit.h"

namespace ZELM {

namespace {

// With a search radius only the points of the search sphere take part; without one, every point.
int labelSearchSphere(const _FeatSphere<double>& nominal, const _ScanSet<double>& scratch) {
    if (!(nominal.getSearchRadius() > 0.0)) {
        return 1;
    }
    const _GeoSphereVol<double> searchSphere(
        _GeoSphere<double>(nominal.getLocation(), nominal.getSearchRadius()));
    _labelPointsInVolume(scratch, searchSphere, false, 1, 100, 1, false);
    return 100;
}

_GeoSphere<double> fitSphere(const _ScanSet<double>& scratch, int minLevel, double threshold,
                             MathStat<double>& statistics) {
    _GeoSphere<double> sphere;
    try {
        _robustFit(scratch, sphere, statistics, minLevel, threshold);
    } catch (const EFeatExceededFitThreshold&) {
        throw EFeatFeatureNotFound("Sphere-fit: Unable to extract feature");
    }
    return sphere;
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
    return _runExtraction(_makeExtractionScratch(scanSet), [&](FeatScratch<_ScanSet<T>>& scratch) {
        const int minLevel = labelSearchSphere(*this, scratch.get());
        MathStat<double> statistics;
        const _GeoSphere<double> sphere =
            fitSphere(scratch.get(), minLevel, threshold.getValue(), statistics);
        scratch.release();
        return std::unique_ptr<_FeatCommon<T>>(sphereRecord(sphere, statistics));
    });
}

template std::unique_ptr<_FeatCommon<double>> _FeatSphere<double>::extract(const _ScanSet<double>&);

} // namespace ZELM
