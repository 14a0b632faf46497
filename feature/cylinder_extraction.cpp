// Cylinder extraction: a sub-sampled circle fit to every profile in the frame of the current axis, the
// axis as a robust line through the circle centres, the radius as the mean distance of the points from
// the axis; the axes of all surfaces are averaged and the fit repeats until the axis point stops moving.
#include "feature/cylinder_profiles.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "core/geo_cylinder_open.h"
#include "core/geo_cylinder_open_vol.h"
#include "core/geo_functions.h"
#include "core/scan_frame.h"
#include "errors/rv_exception.h"
#include "feature/cylinder_curvature_axis.h"
#include "feature/cylinder_least_squares.h"
#include "feature/cylinder_start_direction.h"
#include "feature/feat_cylinder.h"
#include "feature/feat_extraction.h"
#include "feature/feat_result_record.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_scan_point.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/line_fit.h"
#include "fit/line_spacing.h"
#include "fit/new_fit_point.h"
#include "fit/orient_along.h"
#include "fit/plane_fit.h"
#include "fit/point_labelling.h"
#include "fit/point_spacing.h"
#include "fit/subsampled_circle_fit.h"
#include "fit/subsampled_line_fit.h"

namespace ZELM {

namespace {

constexpr const char* kNoProfiles = "Cylinder-fit: Fewer than two scan lines cross the cylinder.";
constexpr const char* kNoConvergence = "Cylinder-fit: Unable to extract feature within max. iterations";

constexpr int kSelected = kCylinderSelected;
constexpr int kSetAside = 1;
// Profiles oblique to the axis are flattened in the frame of the previous axis, which takes only about
// half of the axis' tilt out in each iteration: the axis point may move less than the tolerance while
// the axis is still tenths of a degree off. The fit goes on until the axis has also stopped turning.
constexpr double kAxisTurnTolerance = 5e-4; // radians

// What the least-squares restart must meet (see restartHolds).
constexpr double kWholeScanNoiseRatio = 2.0;
constexpr double kKeptLinesNoiseRatio = 1.25;
constexpr double kStandardErrors = 2.0;
constexpr double kPlaceAccuracy = 25.0;                                     // um
constexpr double kDirectionAccuracy = 0.1 * 3.14159265358979323846 / 180.0; // radians

double axisTurn(const _GeoLine<double>& before, const _GeoLine<double>& after) {
    return std::acos(std::min(1.0, std::abs(before.getDirection().dot(after.getDirection()))));
}

// Sums of axes of several surfaces; each direction is turned to agree with the first before it is
// added, because a line fit's sign is arbitrary.
class AxisSum {
public:
    void add(const _GeoLine<double>& axis) {
        point_ = point_ + axis.getPoint().getCoordinates();
        direction_ = direction_ + _orientAlong(axis.getDirection(), first_);
        if (count_ == 0) {
            first_ = axis.getDirection();
        }
        ++count_;
    }
    unsigned count() const { return count_; }
    _GeoLine<double> mean() const {
        if (count_ == 0) {
            throw EMathDivisionByZero();
        }
        _GeoLine<double> axis;
        axis.setPoint(_GeoPoint<double>(point_ / static_cast<double>(count_)));
        axis.setDirection(direction_ / static_cast<double>(count_));
        return axis;
    }

private:
    MathVector point_;
    MathVector direction_;
    MathVector first_;
    unsigned count_ = 0;
};

// The search cylinder about the nominal axis: inside 100, outside 1.
void labelSearchCylinder(const _ScanSet<double>& set, const _GeoLine<double>& axis, double searchRadius) {
    const _GeoCylinderOpenVol<double> volume(_GeoCylinderOpen<double>(axis, searchRadius));
    _labelPointsInVolume(set, volume, false, 1, kSelected, kSetAside, false);
}

struct CylinderParameters {
    int maxIterations;
    double convergeTolerance;
};

// The state of one cylinder extraction between its steps.
class _CylinderFit {
public:
    explicit _CylinderFit(_FeatCylinder<double>& nominal)
        : nominal_(nominal), parameters_{FeatAlgorithmParameters::instance()->getMaxCylinderFitIterations(),
                                         FeatAlgorithmParameters::instance()->getCylinderCenterConvergeTol()},
          searchRadius_(nominal.getSearchRadius()) {}

    std::unique_ptr<_FeatCommon<double>> run(FeatScratch<_ScanSet<double>>& scratch) {
        _ScanSet<double>& set = scratch.get();
        measureSpacing(set);
        selectSearchRegion(set);
        const _ScanSurface<double>& first = *set.surfaces.front();
        _markJumpPointsOnSurface(first, 5.0 * pointSpacing_, kSelected, kSetAside);
        startAxis(set);
        const _GeoLine<double> start = axis_;
        if (iterateProfiles(set)) {
            refine();
        } else {
            restart(start.getDirection());
        }
        return finish(scratch);
    }

private:
    // The profiles' circles until the axis point and direction stop moving; false when they never do.
    bool iterateProfiles(const _ScanSet<double>& set) {
        const _ScanSurface<double>& first = *set.surfaces.front();
        _GeoPoint<double> previousPoint;
        for (int k = 0; k < parameters_.maxIterations; ++k) {
            const _GeoLine<double> previous = axis_;
            fitSurfaces(set, previous);
            if (k > 0 && _distance(previousPoint, axis_.getPoint()) <= parameters_.convergeTolerance &&
                axisTurn(previous, axis_) <= kAxisTurnTolerance) {
                return true;
            }
            _setPointLevel(set, 1, kSelected);
            restoreSearchRegion(set);
            _markJumpPointsOnSurface(first, 10.0 * pointSpacing_, kSelected, kSetAside);
            previousPoint = axis_.getPoint();
        }
        return false;
    }

    // The least-squares axis over the surfaces that gave an axis, from where the profiles' circles
    // settled.
    void refine() {
        const std::optional<CylinderAxisFit> fit =
            _refineCylinderAxis(counted_, kSelected, parameters_.maxIterations, axis_);
        if (!fit) {
            throw EFeatFeatureNotFound(kNoConvergence);
        }
        adopt(*fit);
    }

    // Where the profiles' circles lead nowhere: the least-squares axis from the start direction with the
    // circle the points show along it, or else from the points' bend (a narrow strip along the lines,
    // whose circle along a start direction a few degrees off lies far from the axis). The first that
    // holds stands.
    void restart(const MathVector& direction) {
        if (restartFrom(_cylinderAxisAlong(counted_, kSelected, direction)) ||
            restartFrom(_cylinderAxisFromCurvature(counted_, kSelected, direction))) {
            return;
        }
        throw EFeatFeatureNotFound(kNoConvergence);
    }

    bool restartFrom(const std::optional<_GeoLine<double>>& start) {
        if (!start) {
            return false;
        }
        const std::optional<CylinderAxisFit> fit =
            _refineCylinderAxis(counted_, kSelected, parameters_.maxIterations, *start);
        if (!fit || !restartHolds(*fit)) {
            return false;
        }
        adopt(*fit);
        return true;
    }

    // The fit's axis, then the radius and statistics about it of the last surface that gave an axis, as
    // the profiles' fit gives them.
    void adopt(const CylinderAxisFit& fit) {
        axis_ = fit.axis;
        const ProjectionFunctor projection(&_projectOntoAxis);
        const _ScanSurface<double>& last = *counted_.back();
        radius_ = _meanDistanceFromAxis(last, kSelected, radius_, axis_.getPoint(), axis_.getDirection(),
                                        projection);
        _cylinderStatistics(last, kSelected, radius_, axis_.getPoint(), axis_.getDirection(), projection,
                            statistics_);
    }

    // Where the profiles' circles never settled, the least-squares axis stands only where it explains the
    // points and they fix it. It must fit them within twice their noise along the lines (not a surface
    // beside it taken in too); where a length keeps only some lines, within a quarter above that noise,
    // since a thin cylinder along a few kept lines fits them nearly as well. And twice its standard errors
    // must stay within the kind's accuracy, which a narrow arc of few lines does not give.
    bool restartHolds(const CylinderAxisFit& fit) const {
        const bool framesSelected = hasSearchRegion() && nominal_.getLength() > 0.0;
        const double noiseRatio = framesSelected ? kKeptLinesNoiseRatio : kWholeScanNoiseRatio;
        return fit.noise <= noiseRatio * _noiseAlongLines(counted_, kSelected) &&
               kStandardErrors * fit.placeError <= kPlaceAccuracy &&
               kStandardErrors * fit.directionError <= kDirectionAccuracy;
    }

    bool hasSearchRegion() const { return searchRadius_ > 0.0; }
    _GeoLine<double> nominalAxis() const {
        return _GeoLine<double>(nominal_.getLocation(), nominal_.getDirection());
    }

    void measureSpacing(const _ScanSet<double>& set) {
        pointSpacing_ = _computePointSpacing(set);
        lineSpacing_ = _computeLineSpacing(set);
        if (lineSpacing_ < 0.0) {
            throw EFeatInsufficientData("Cylinder-fit: Not enough data to compute line spacing.");
        }
    }

    // The frame selection rebuilds the set at level 100, so the search cylinder is labelled again.
    void selectSearchRegion(_ScanSet<double>& set) {
        if (!hasSearchRegion()) {
            return;
        }
        labelSearchCylinder(set, nominalAxis(), searchRadius_);
        if (nominal_.getLength() > 0.0) {
            _selectFramesAlongAxis(set, nominalAxis(), nominal_.getLength() / 2.0);
            labelSearchCylinder(set, nominalAxis(), searchRadius_);
        }
    }

    // The level reset that clears the jump marks must not clear the search region too.
    void restoreSearchRegion(const _ScanSet<double>& set) {
        if (hasSearchRegion()) {
            labelSearchCylinder(set, nominalAxis(), searchRadius_);
        }
    }

    void startAxis(const _ScanSet<double>& set) {
        AxisSum sum;
        _GeoPlane<double> firstPlane;
        for (const _ScanSurface<double>* surface : set.surfaces) {
            _GeoLine<double> axis;
            try {
                _cylinderStartAxis(*surface, kSelected, firstPlane, lastPlane_, axis);
            } catch (const EFeatLineFitInsufficientData&) {
                throw EFeatFeatureNotFound(kNoProfiles);
            } catch (const EGeoLineParallelToPlane&) {
                throw EFeatFeatureNotFound(kNoProfiles);
            }
            if (sum.count() == 0) {
                firstPlane_ = firstPlane;
            }
            if (const std::optional<MathVector> direction =
                    _cylinderDirectionFromNormals(*surface, kSelected, lineSpacing_)) {
                axis.setDirection(*direction);
            }
            sum.add(axis);
        }
        axis_ = sum.mean();
    }

    void fitSurfaces(const _ScanSet<double>& set, const _GeoLine<double>& previous) {
        AxisSum sum;
        counted_.clear();
        for (const _ScanSurface<double>* surface : set.surfaces) {
            _GeoLine<double> axis;
            if (_fitCylinderToSurface(*surface, kSelected, previous, axis, radius_, statistics_,
                                      nominal_.getIntermediateResult()) == 0) {
                sum.add(axis);
                counted_.push_back(surface);
            }
        }
        if (sum.count() == 0) {
            throw EFeatFeatureNotFound("Cylinder-fit: No cylinder feature found in scan data.");
        }
        axis_ = sum.mean();
    }

    // Midway between the axis' crossings of the first and the last profile plane. An axis nearly along
    // the profiles crosses their planes far beyond the points, where its least tilt takes it off the
    // cylinder; there, and where it crosses them nowhere, the axis point midway along the points.
    _GeoPoint<double> locationBetweenProfiles() const {
        const MathVector origin = axis_.getPoint().getCoordinates();
        const MathVector& direction = axis_.getDirection();
        double low = INFINITY, high = -INFINITY;
        for (const _ScanSurface<double>* surface : counted_) {
            _forEachSelectedPoint(*surface, kSelected, [&](const _FeatScanPoint<double>& point) {
                const double along = (_coordinates(point) - origin).dot(direction);
                low = std::min(low, along);
                high = std::max(high, along);
            });
        }
        try {
            const _GeoPoint<double> midway =
                _midPoint(_intersect(axis_, lastPlane_), _intersect(axis_, firstPlane_));
            const double along = (midway.getCoordinates() - origin).dot(direction);
            if (along >= low && along <= high) {
                return midway;
            }
        } catch (const EGeoLineParallelToPlane&) {
        }
        return _GeoPoint<double>(origin + 0.5 * (low + high) * direction);
    }

    std::unique_ptr<_FeatCommon<double>> finish(FeatScratch<_ScanSet<double>>& scratch) {
        _GeoLine<double> axis = axis_;
        if (hasSearchRegion()) {
            const _GeoPlane<double> nominalPlane(nominal_.getLocation(), axis.getDirection());
            axis.setPoint(_intersect(axis, nominalPlane));
            axis.setDirection(_orientAlong(axis.getDirection(), nominal_.getDirection()));
        } else {
            axis.setPoint(locationBetweenProfiles());
        }
        scratch.release();
        auto result = _newResultRecord<_FeatCylinder<double>>(axis.getPoint(), axis.getDirection(), radius_,
                                                              nominal_.getLength());
        result->setAxisStatistics(0, statistics_);
        return result;
    }

    _FeatCylinder<double>& nominal_;
    const CylinderParameters parameters_;
    const double searchRadius_;
    double pointSpacing_ = 0.0;
    double lineSpacing_ = 0.0;
    _GeoLine<double> axis_;        // A
    _GeoPlane<double> firstPlane_; // of the first surface
    _GeoPlane<double> lastPlane_;  // of the last surface
    double radius_ = 0.0;
    MathStat<double> statistics_;
    CylinderSurfaces counted_; // the surfaces that gave an axis in the last iteration
};

} // namespace

template <class T> std::unique_ptr<_FeatCommon<T>> _FeatCylinder<T>::extract(const _ScanSet<T>& scanSet) {
    return _runExtraction(_makeExtractionScratch(scanSet), [&](FeatScratch<_ScanSet<T>>& scratch) {
        _CylinderFit fit(*this);
        return fit.run(scratch);
    });
}

template std::unique_ptr<_FeatCommon<double>> _FeatCylinder<double>::extract(const _ScanSet<double>&);

} // namespace ZELM
