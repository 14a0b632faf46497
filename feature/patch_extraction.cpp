// Patch extraction: a robust plane fit over the search region; with nominal settings the point is where
// the nominal axis pierces the plane. A single scan line has no surface normal of its own, so a robust
// line fit in the scan plane stands in: the normal is the nominal one, or the in-plane normal of the line.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "core/geo_functions.h"
#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/geo_sphere.h"
#include "core/geo_sphere_vol.h"
#include "core/math_stat.h"
#include "core/math_vector.h"
#include "core/scan_line.h"
#include "core/scan_set.h"
#include "errors/rv_exception.h"
#include "feature/feat_extraction.h"
#include "feature/feat_patch.h"
#include "feature/feat_result_record.h"
#include "fit/feat_threshold.h"
#include "fit/line_point_statistics.h"
#include "fit/point_labelling.h"
#include "fit/robust_line_fit.h"
#include "fit/robust_plane_fit.h"

namespace ZELM {

namespace {

constexpr int kSelected = 100;
constexpr double kLineRefitRadius = 5000.0;
constexpr double kMinimumPlaneAngle = std::numbers::pi * 0.1111111111111111; // 20 degrees
constexpr double kMinimumLineAngle = std::numbers::pi * 0.25;                // 45 degrees

// Neither the fitted normal nor the fitted line direction has a sign: the angle to the nominal is
// taken to the nearer of the two senses.
double unsignedAngle(const MathVector& fitted, const MathVector& nominal) {
    const double angle = fitted.angle(nominal);
    return std::min(angle, std::numbers::pi - angle);
}

bool isSingleLine(const _ScanSet<double>& set) {
    return set.surfaces.size() == 1 && set.surfaces.front()->size() == 1;
}

// The state of one patch extraction between its steps.
template <class T> class _PatchFit {
public:
    _PatchFit(const _FeatPatch<T>& nominal, double planeThreshold, double lineThreshold)
        : nominal_(nominal), planeThreshold_(planeThreshold), lineThreshold_(lineThreshold),
          nominalMode_(nominal.getSearchRadius() > 0 || nominal.getRefSurfaceDeviationLimit() > 0) {}

    void run(_ScanSet<T>& set) {
        const bool singleLine = isSingleLine(set);
        nominal_.markSearchRegion(set, 1, kSelected);
        // The points the fit sets aside stay aside: the line of a single line is fitted to every point
        // of level 1 or more, which they are, and nothing else reads a level after the plane.
        _robustFitPlane(set, plane_, planeStatistics_, kSelected, planeThreshold_, nullptr,
                        _OutlierLevels::Leave);
        if (!singleLine) {
            if (nominalMode_) {
                pierceWithNominalAxis();
            }
            return;
        }
        const _ScanLine<T>& line = *set.surfaces.front()->at(0)->getScanLine();
        _robustFitLine(line, line_, lineStatistics_, 1, lineThreshold_);
        if (nominalMode_) {
            pointOnNominalAxis(line);
        } else {
            pointAcrossTheLine(line);
        }
    }

    const _GeoPlane<T>& plane() const { return plane_; }
    const MathStat<T>& planeStatistics() const { return planeStatistics_; }

private:
    void pierceWithNominalAxis() {
        plane_.setPoint(_intersectLinePlane(nominal_.getLocation(), nominal_.getOrientation(),
                                            plane_.getPoint(), plane_.getNormal()));
        if (plane_.getNormal().dot(nominal_.getOrientation()) < 0.0) {
            plane_.setNormal(-plane_.getNormal());
        }
    }

    // The scan point nearest the plane that holds the nominal axis and the scan plane's normal; the
    // nominal orientation stands for the normal, so it must lie well off the scan plane's normal and
    // well off the line.
    void pointOnNominalAxis(const _ScanLine<T>& line) {
        const MathVector& orientation = nominal_.getOrientation();
        if (unsignedAngle(plane_.getNormal(), orientation) < kMinimumPlaneAngle ||
            unsignedAngle(line_.getDirection(), orientation) < kMinimumLineAngle) {
            throw EFeatFeatureNotFound("Patch: Unable to extract Patch with nominal settings");
        }
        const _GeoPlane<T> throughAxis(nominal_.getLocation(), orientation.cross(plane_.getNormal()));
        plane_.setPoint(_nearestPointToPlane(line, throughAxis));
        plane_.setNormal(orientation);
    }

    // The scan point across the line from the plane's point, with the line refitted about it; the normal
    // lies in the scan plane across the line.
    void pointAcrossTheLine(const _ScanLine<T>& line) {
        _GeoPoint<T> nearest = nearestAcrossTheLine(line);
        const _GeoSphereVol<T> about(_GeoSphere<T>(nearest, kLineRefitRadius));
        _labelRangeInVolume(line, about, false, 1, kSelected, 1, false);
        _robustFitLine(line, line_, lineStatistics_, kSelected, lineThreshold_);
        nearest = nearestAcrossTheLine(line);
        plane_.setPoint(nearest);
        plane_.setNormal(line_.getDirection().cross(plane_.getNormal()));
    }

    _GeoPoint<T> nearestAcrossTheLine(const _ScanLine<T>& line) const {
        return _nearestPointToPlane(line, _GeoPlane<T>(plane_.getPoint(), line_.getDirection()));
    }

    const _FeatPatch<T>& nominal_;
    const double planeThreshold_; // t
    const double lineThreshold_;  // tl
    const bool nominalMode_;
    _GeoPlane<T> plane_;          // P
    MathStat<T> planeStatistics_; // S
    _GeoLine<T> line_;            // L
    MathStat<T> lineStatistics_;  // SL, not kept
};

} // namespace

template <class T> std::unique_ptr<_FeatCommon<T>> _FeatPatch<T>::extract(const _ScanSet<T>& scanSet) {
    const FeatLocalPlaneFitThreshold planeThreshold;
    const FeatLocalLineFitThreshold lineThreshold;
    return _runExtraction(_makeExtractionScratch(scanSet), [&](FeatScratch<_ScanSet<T>>& scratch) {
        _PatchFit<T> fit(*this, planeThreshold.getValue(), lineThreshold.getValue());
        fit.run(scratch.get());
        scratch.release();
        const _GeoPlane<T>& plane = fit.plane();
        auto result = _newResultRecord<_FeatPatch<T>>(plane.getPoint(), plane.getNormal());
        result->setAxisStatistics(0, fit.planeStatistics());
        this->getIntermediateResult().add(new _GeoPoint<T>(plane.getPoint()));
        return std::unique_ptr<_FeatCommon<T>>(std::move(result));
    });
}

template std::unique_ptr<_FeatCommon<double>> _FeatPatch<double>::extract(const _ScanSet<double>&);

} // namespace ZELM
