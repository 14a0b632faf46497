// Hole extraction: boundary points where the scan lines cross the opening, a circle fit in the plane
// of the sheet (largest inscribed, smallest circumscribed or least squares), iterated with the plane
// refitted on a ring band about the circle until the circle centre stops moving.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "core/geo_circle.h"
#include "core/geo_functions.h"
#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/math_matrix.h"
#include "core/math_stat.h"
#include "core/scan_line.h"
#include "core/scan_set.h"
#include "errors/rv_exception.h"
#include "feature/circle_centre_error.h"
#include "feature/feat_extraction.h"
#include "feature/feat_hole.h"
#include "feature/feat_result_record.h"
#include "feature/hole_rim_lip.h"
#include "feature/off_plane_spikes.h"
#include "feature/rim_chamfer.h"
#include "feature/rim_samples.h"
#include "feature/rim_stray_points.h"
#include "feature/sheet_opening_frame.h"
#include "fit/circle_fit.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_scan_point.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/min_max_circle_fit.h"
#include "fit/new_fit_point.h"
#include "fit/plane_frame_projection.h"
#include "fit/point_labelling.h"
#include "fit/point_spacing.h"
#include "fit/robust_plane_fit.h"
#include "fit/subsampled_circle_fit.h"

namespace ZELM {

namespace {

constexpr int kSelected = kOpeningSelected;
constexpr unsigned kMinMaxSamples = 100;
constexpr unsigned kLeastSquaresSampleSize = 3;
constexpr double kLeastGapOfSpacings = 4.0;

struct HoleParameters {
    double convergeTolerance;
    int maxIterations;
    double ringInnerRadiusRatio;
    double ringBandSize; // a whole number
};

HoleParameters readHoleParameters() {
    const FeatAlgorithmParameters& parameters = *FeatAlgorithmParameters::instance();
    return {parameters.getHoleCenterConvergeTol(), parameters.getMaxHoleFitIterations(),
            parameters.getHoleRingBandInnerRadiusRatio(), std::trunc(parameters.getHoleRingBandSize())};
}

// The sub-sampled least-squares fit labels every point of its line afresh: it is given the points on
// the rim only (its strays and a lip's crest set aside before).
void fitLeastSquaresOnRim(const _ScanLine<double>& line, _GeoCircle<double>& circle,
                          MathStat<double>& statistics) {
    const bool allOnRim = std::all_of(line.points.begin(), line.points.end(), [](_ScanPoint<double>* point) {
        return _fitPoint(point).level >= kSelected;
    });
    if (allOnRim) {
        _fitCircleLSE(line, circle, statistics, kSelected, kLeastSquaresSampleSize);
        return;
    }
    const auto onRim = _newEmptyScanLine();
    _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) {
        if (point.level >= kSelected)
            _appendFitPoint(*onRim, _newFitPointCopy(point, kSelected, 0.0f));
    });
    _fitCircleLSE(*onRim, circle, statistics, kSelected, kLeastSquaresSampleSize);
}

// The least-squares circle of the rim's points: every point counts, where the extreme-point circles rest
// on a few.
std::optional<_GeoCircle<double>> leastSquaresRim(const _ScanLine<double>& line) {
    _GeoCircle<double> circle;
    try {
        _fitCircle(line, circle, kSelected, true);
    } catch (const EFeatException&) {
        return std::nullopt;
    }
    return circle;
}

// Every circle fit rests on the boundary points of the rim: those off it (a dropout's, a reflection's, a
// gap of the sheet's own) go first. The extreme-point circles are set by single points, and the
// sub-sampled one judges its candidates by all points. Beside the circle, the least-squares circle of
// the same points, to check its centre against.
std::optional<_GeoCircle<double>> fitCircleByOption(const _ScanLine<double>& line, int fitOption,
                                                    double pointSpacing, _GeoCircle<double>& circle,
                                                    MathStat<double>& statistics) {
    _setAsideRimStrays(line, kSelected, pointSpacing);
    std::optional<_GeoCircle<double>> rim = leastSquaresRim(line);
    if (fitOption == 2) {
        fitLeastSquaresOnRim(line, circle, statistics);
        return rim;
    }
    _fitCircleMinMax(line, circle, statistics, kSelected, kMinMaxSamples, fitOption == 1);
    return rim;
}

// The circle is fitted in the plane's frame, whose x axis points from the first boundary point
// towards the plane's point, and brought back to scan coordinates with its least-squares check.
std::optional<_GeoCircle<double>> fitCircleInPlane(const _ScanLine<double>& boundary,
                                                   const _GeoPlane<double>& plane, int fitOption,
                                                   double pointSpacing, _GeoCircle<double>& circle,
                                                   MathStat<double>& statistics) {
    const MathVector towardsPlanePoint = plane.getPoint() - boundary.points.front()->getPoint();
    double meanDistance = 0.0;
    const MathMatrix toFrame =
        _projectToPlaneFrame(boundary, plane.getPoint(), plane.getNormal(), towardsPlanePoint, meanDistance);
    std::optional<_GeoCircle<double>> rim =
        fitCircleByOption(boundary, fitOption, pointSpacing, circle, statistics);
    const MathMatrix back = toFrame.inverse();
    circle.transform(back);
    if (rim)
        rim->transform(back);
    return rim;
}

// A boundary point is the last sheet point before the opening along its scan line, so it lies within a
// point spacing of the rim, and a sound circle lies on the rim within a point spacing too. Where gaps of
// the sheet's own (outliers a boundary search still takes part in) give many boundary points away from
// the rim, they pull the circle off; four in five boundary points must lie within twice the point
// spacing of the circle (on clean and noisy scans alike 97 to 100 % do). Those farther outside are not
// counted: gaps away from the opening (dropouts) give them, and the fits leave them out; a circle pulled
// off leaves rim points inside it.
constexpr double kLeastShareOnRim = 0.8;

double shareOnRim(const _ScanLine<double>& boundary, const _GeoCircle<double>& circle, double band) {
    const MathVector& normal = circle.getNormal();
    const auto onRim = [&](const _ScanPoint<double>* point) {
        const MathVector v = point->getPoint() - circle.getCenter();
        const double inPlane = (v - v.dot(normal) * normal).length();
        return std::abs(inPlane - circle.getRadius()) <= band;
    };
    const auto beyond = [&](const _ScanPoint<double>* point) {
        const MathVector v = point->getPoint() - circle.getCenter();
        const double inPlane = (v - v.dot(normal) * normal).length();
        return inPlane - circle.getRadius() > band;
    };
    const auto on = std::count_if(boundary.points.begin(), boundary.points.end(), onRim);
    const auto out = std::count_if(boundary.points.begin(), boundary.points.end(), beyond);
    const auto counted = static_cast<long>(boundary.points.size()) - out;
    return counted > 0 ? static_cast<double>(on) / static_cast<double>(counted) : 0.0;
}

// Where few lines cross a small hole at coarse spacing, a handful of boundary points leave the centre to
// their scatter over the spacing (36 um off, and over 100 um where a least-squares circle on the same
// points is off too). The centre counts as placed while the standard error a least-squares circle on the
// rim's points would have stays within the opening's centre accuracy. Their scatter is the grid's phase
// more than noise, and over a rim crossed by many lines it cancels better than chance: twice the error
// refused a 10 mm hole under 0.4 mm lines at 0.2 mm spacing that every fit measures.
constexpr double kCentreAccuracy = 25.0;

// The largest inscribed and smallest circumscribed circles rest on the few innermost or outermost
// points: where those stand off the rim more on one side than on the other (a chamfer's top edge seen
// steeply on one side and lost on the other, a burr's crest, lines whose noise ends the sheet early),
// their centre moves while the least-squares circle of the same points stays; the sub-sampled
// least-squares circle rests on the tightest of its candidates' shells. How far the fit's centre stands
// from the least-squares one adds to that one's own standard error: the two are apart by the fit's kind
// and the least-squares centre off by the points' scatter, in no set direction to each other, so the
// centre is placed while their root sum of squares stays within the opening's centre accuracy (each
// within it alone left extreme-point centres 33 to 53 um off).
double centresApart(const _GeoCircle<double>& circle, const std::optional<_GeoCircle<double>>& rim) {
    return rim ? _distance(circle.getCenter(), rim->getCenter()) : 0.0;
}

// The state of one hole extraction between its steps.
template <class T> class _HoleFit {
public:
    _HoleFit(_FeatHole<T>& nominal, const _ScanSet<T>& input)
        : nominal_(nominal), parameters_(readHoleParameters()), pointSpacing_(_computePointSpacing(input)),
          minGap_(20.0 * pointSpacing_) {}

    std::unique_ptr<_FeatCommon<T>> run(FeatScratch<_ScanSet<T>>& scratch) {
        _ScanSet<T>& set = scratch.get();
        setUp(set);
        for (int iteration = 0; iteration < parameters_.maxIterations; ++iteration) {
            residualLimit_ = _openingResidualLimit(iteration, nominal_.getExtrusion(), residualLimit_);
            setAsideOffPlanePoints(set);
            findSheetEndsBesideAStray(set);
            OpeningBoundaryPoints boundary = collectBoundaryPoints(set);
            if (boundary.forFit->points.empty() || !fitBoundaryCircle(set, boundary)) {
                if (set.surfaces.size() == 1) {
                    minGap_ *= 0.8;
                }
                continue;
            }
            boundary.forFit.reset();
            if (iteration >= 1 &&
                _distance(previous_.getCenter(), circle_.getCenter()) <= parameters_.convergeTolerance) {
                return finish(scratch, *boundary.forResult);
            }
            refitPlaneOnRingBand(set);
        }
        throw EFeatFeatureNotFound("Hole-fit: Unable to extract feature within max. iterations");
    }

private:
    // 20 point spacings at coarse spacing reach across most of a small hole: only the chords near its
    // middle counted, and the circle rested on a few of them. Once a circle is fitted, the least gap is
    // also held to a third of its diameter (chords to within 20 degrees of the tangent lines), but not
    // below a few point spacings, where sampling gaps would count.
    double leastGap() const {
        const double radius = circle_.getRadius();
        if (!(radius > 0.0))
            return minGap_;
        return std::min(minGap_, std::max(2.0 * radius / 3.0, kLeastGapOfSpacings * pointSpacing_));
    }

    // Boundary points that hold no circle (fewer than three on the rim, or none about their middle) end
    // the iteration as a boundary without points does: the hole is not found rather than a fit's error
    // reaching the user.
    bool fitBoundaryCircle(const _ScanSet<T>& set, OpeningBoundaryPoints& boundary) {
        // A burr's crest where the view grazes it stands off the bore by up to its width: every fit read
        // 28 to 41 um off with it.
        _setAsideLipCrestPoints(*boundary.forFit, plane_, nominal_.getOrientation(), sheetNoise(), kSelected);
        if (nominal_.getFitOption() == 1)
            stepIntoOpening(set, boundary);
        try {
            rimCircle_ = fitCircleInPlane(*boundary.forFit, plane_, nominal_.getFitOption(), pointSpacing_,
                                          circle_, circleStatistics_);
        } catch (const EFeatCircleFitInsufficientData&) {
            return false;
        } catch (const EFeatCircleFitSingularData&) {
            return false;
        }
        return true;
    }

    // The last sheet points stand up to a step beyond the rim, by the grid's phase, and the smallest
    // circumscribed circle rests on the outermost few (lines square to the rim): its centre read up to
    // two thirds of a point spacing off. The first samples inside the opening (each boundary point one
    // step along its line) stand within a step inside the rim and on it where a line crosses at a
    // slant, so the circle enclosing them rests on the rim, as the inscribed one does on the sheet side.
    void stepIntoOpening(const _ScanSet<T>& set, OpeningBoundaryPoints& boundary) const {
        std::vector<MathVector> sheetEnds;
        sheetEnds.reserve(boundary.forFit->points.size());
        for (const _ScanPoint<T>* point : boundary.forFit->points)
            sheetEnds.push_back(_coordinates(*point));
        std::size_t begin = 0;
        for (std::size_t k = 0; k < set.surfaces.size(); ++k) {
            const std::size_t end = boundary.surfaceEnds[k];
            const std::optional<MathVector> step =
                _sheetLineStep(*set.surfaces[k], plane_, kSelected, pointSpacing_);
            if (step && end > begin)
                _stepIntoOpening(*boundary.forFit, begin, end, *step,
                                 openingCentre(*boundary.forFit, begin, end), sheetEndsBesideAStray_[k],
                                 onSheetEdge_);
            begin = end;
        }
        _setAsideFirstSamplesBeyondTheRim(*boundary.forFit, sheetEnds, plane_.getNormal(), sheetNoise(),
                                          kSelected);
    }

    // A chamfer's run makes way for the opening and the lines' last sheet points stand on its top edge
    // while the boundary points are taken; the scan keeps its samples for the plane's refit.
    OpeningBoundaryPoints collectBoundaryPoints(_ScanSet<T>& set) {
        const std::vector<MovedSheetEnd> moved =
            _setAsideRimChamfer(set, plane_, nominal_.getOrientation(), leastGap(), kSelected);
        OpeningBoundaryPoints boundary =
            _collectOpeningBoundaryPoints(set, plane_, leastGap(), residualLimit_);
        _restoreSheetEnds(moved);
        onSheetEdge_.clear();
        for (const MovedSheetEnd& end : moved)
            onSheetEdge_.push_back(end.onEdge);
        return boundary;
    }

    // The sheet's noise from the last robust plane fit (the ring band's once there is one).
    double sheetNoise() const {
        return ringPlaneStatistics_.getSampleSize() > 0 ? ringPlaneStatistics_.getOneSigmaError()
                                                        : planeStatistics_.getOneSigmaError();
    }

    // Found before a chamfer's run is set aside: a chamfer's first point below the sheet lies inside the
    // opening, where the first sample is rightly one step on. Only the circumscribed circle rests on them.
    void findSheetEndsBesideAStray(const _ScanSet<T>& set) {
        sheetEndsBesideAStray_.clear();
        if (nominal_.getFitOption() != 1)
            return;
        for (const _ScanSurface<T>* surface : set.surfaces)
            sheetEndsBesideAStray_.push_back(_sheetEndsBesideAStray(*surface, kSelected, pointSpacing_));
    }

    // The circle of the last iteration, or at first the mean of the surface's boundary points.
    MathVector openingCentre(const _ScanLine<T>& boundary, std::size_t begin, std::size_t end) const {
        if (circle_.getRadius() > 0.0)
            return circle_.getCenter().getCoordinates();
        MathVector sum;
        for (std::size_t i = begin; i < end; ++i)
            sum = sum + _coordinates(*boundary.points[i]);
        return sum / static_cast<double>(end - begin);
    }

    void setUp(_ScanSet<T>& set) {
        _fitOpeningFirstPlane(nominal_, set, plane_, planeStatistics_, planeThreshold_.getValue());
        residualLimit_ = _openingExtrusionLimit(nominal_.getExtrusion());
    }

    void setAsideOffPlanePoints(_ScanSet<T>& set) const {
        const double extrusion = nominal_.getExtrusion();
        const double limit = extrusion > 0.0
                                 ? std::max(planeThreshold_.getValue(), _openingExtrusionLimit(extrusion))
                                 : planeThreshold_.getValue();
        _setAsideOffPlaneSpikes(set, plane_, limit, pointSpacing_);
    }

    // Not converged yet: the plane of the ring band about the circle becomes the reference of the next
    // boundary search, whose residuals are the distances from it.
    void refitPlaneOnRingBand(_ScanSet<T>& set) {
        const double inner = circle_.getRadius() * parameters_.ringInnerRadiusRatio;
        _refitOpeningPlaneOnRingBand(set, _GeoLine<T>(circle_.getCenter(), circle_.getNormal()), inner,
                                     inner + parameters_.ringBandSize, nominal_.getRefSurfaceDeviationLimit(),
                                     planeThreshold_.getValue(), 2.0 * residualLimit_, plane_,
                                     ringPlaneStatistics_, planeStatistics_);
        circle_.setCenter(_project(circle_.getCenter(), plane_));
        previous_ = circle_;
    }

    std::unique_ptr<_FeatCommon<T>> finish(FeatScratch<_ScanSet<T>>& scratch, const _ScanLine<T>& boundary) {
        if (shareOnRim(boundary, circle_, 2.0 * pointSpacing_) < kLeastShareOnRim)
            throw EFeatFeatureNotFound("Hole-fit: Most edge points lie off the circle");
        if (std::hypot(_circleCentreStandardError(boundary, circle_, 2.0 * pointSpacing_),
                       centresApart(circle_, rimCircle_)) > kCentreAccuracy)
            throw EFeatFeatureNotFound("Hole-fit: Too few edge points to place the centre");
        for (const _ScanPoint<T>* point : boundary.points) {
            nominal_.getIntermediateResult().add(new _GeoPoint<T>(point->getPoint()));
        }
        nominal_._orientPlaneNormal(circle_);
        scratch.release();
        auto result =
            _newResultRecord<_FeatHole<T>>(circle_.getCenter(), circle_.getNormal(), circle_.getRadius());
        result->setAxisStatistics(0, ringPlaneStatistics_);
        result->setAxisStatistics(1, circleStatistics_);
        result->setStoreProjectedResults(nominal_.getStoreProjectedResults());
        nominal_.transformResultsInto(*result, plane_, circle_.getCenter());
        return result;
    }

    _FeatHole<T>& nominal_;
    const HoleParameters parameters_;
    const double pointSpacing_;
    double minGap_;
    const FeatLocalPlaneFitThreshold planeThreshold_;
    _GeoCircle<T> circle_;                   // working circle c
    _GeoCircle<T> previous_;                 // circle p of the previous iteration
    _GeoPlane<T> plane_;                     // working plane P
    MathStat<T> planeStatistics_;            // s1
    MathStat<T> ringPlaneStatistics_;        // s2
    MathStat<T> circleStatistics_;           // sc
    std::optional<_GeoCircle<T>> rimCircle_; // least squares on an extreme-point circle's points
    double residualLimit_ = 0.0;             // b
    std::vector<std::vector<MathVector>> sheetEndsBesideAStray_; // per surface
    std::vector<MathVector> onSheetEdge_; // boundary points a chamfer's slope placed on its top edge
};

} // namespace

template <class T> std::unique_ptr<_FeatCommon<T>> _FeatHole<T>::extract(const _ScanSet<T>& scanSet) {
    return _runExtraction(_makeExtractionScratch(scanSet), [&](FeatScratch<_ScanSet<T>>& scratch) {
        _HoleFit<T> fit(*this, scanSet);
        return fit.run(scratch);
    });
}

template <class T> bool _FeatHole<T>::isOnFeature(const _GeoPoint<T>& point) const {
    const FeatLocalHoleFitThreshold threshold;
    return std::abs(_distance(point, this->location_) - radius_) < threshold.getValue();
}

template <class T> void _FeatHole<T>::_orientPlaneNormal(_GeoCircle<T>& circle) const {
    const bool hasSearchRegion = this->searchRadius_ > 0 || this->refSurfaceDeviationLimit_ > 0;
    if (hasSearchRegion && this->orientation_.dot(circle.getNormal()) < 0.0) {
        circle.setNormal(-circle.getNormal());
    }
}

template std::unique_ptr<_FeatCommon<double>> _FeatHole<double>::extract(const _ScanSet<double>&);
template bool _FeatHole<double>::isOnFeature(const _GeoPoint<double>&) const;
template void _FeatHole<double>::_orientPlaneNormal(_GeoCircle<double>&) const;

} // namespace ZELM
