// Hex hole extraction: the hole's iteration frame (plane, boundary points, ring-band plane refit until
// the centre stops moving) with its own circle: one straight side found among the boundary points, the
// points near the three lines through the centre that cross the sides at their midpoints, and a robust
// circle through them, the circle inscribed in the hexagon.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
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
#include "feature/feat_extraction.h"
#include "feature/feat_hex_hole.h"
#include "feature/feat_result_record.h"
#include "feature/hex_hole_apothem_points.h"
#include "feature/hex_hole_centre_error.h"
#include "feature/hex_hole_hexagon_fit.h"
#include "feature/off_plane_spikes.h"
#include "feature/sheet_opening_frame.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_scan_line.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/line_segments.h"
#include "fit/new_fit_point.h"
#include "fit/plane_frame_projection.h"
#include "fit/point_labelling.h"
#include "fit/point_spacing.h"
#include "fit/robust_circle_fit.h"
#include "fit/robust_plane_fit.h"
#include "fit/subsampled_circle_fit.h"

namespace ZELM {

namespace {

constexpr int kSelected = kOpeningSelected;
constexpr unsigned kFirstCircleSampleSize = 3;
constexpr double kRingInnerRadiusRatio = 1.2;
constexpr double kLeastGapOfSpacings = 4.0;

struct HexHoleParameters {
    double convergeTolerance;
    int maxIterations;
    double ringBandSize; // a whole number
};

HexHoleParameters readHexHoleParameters() {
    const FeatAlgorithmParameters& parameters = *FeatAlgorithmParameters::instance();
    return {parameters.getHoleCenterConvergeTol(), parameters.getMaxHoleFitIterations(),
            std::trunc(parameters.getHoleRingBandSize())};
}

// The rim of the hexagon runs between the inscribed circle (at the side midpoints) and the circle through
// the corners, and its boundary points lie within a point spacing outside it. Outliers along a tilted
// view axis that move a point sideways by more than the boundary search's least gap open gaps of their
// own in the sheet; with many such points the first circle, the side and the corridors are found among
// them and the circle lands 30 um to millimetres off, and a right circle cannot be told from a wrong
// one. Four in five boundary points of the result must lie on its rim (on clean scans nearly all do).
constexpr double kLeastShareOnRim = 0.8;

bool boundaryOnRim(const _ScanLine<double>& boundary, const _GeoCircle<double>& circle, double band) {
    const double inner = circle.getRadius() - band;
    const double outer = circle.getRadius() * 2.0 / std::sqrt(3.0) + band;
    const MathVector& normal = circle.getNormal();
    const auto onRim = [&](const _ScanPoint<double>* point) {
        const MathVector v = point->getPoint() - circle.getCenter();
        const double inPlane = (v - v.dot(normal) * normal).length();
        return inPlane >= inner && inPlane <= outer;
    };
    const auto on = std::count_if(boundary.points.begin(), boundary.points.end(), onRim);
    return static_cast<double>(on) >= kLeastShareOnRim * static_cast<double>(boundary.points.size());
}

// The state of one hex hole extraction between its steps.
class _HexHoleFit {
public:
    _HexHoleFit(_FeatHexHole<double>& nominal, const _ScanSet<double>& input)
        : nominal_(nominal), parameters_(readHexHoleParameters()), pointSpacing_(_computePointSpacing(input)),
          minGap_(20.0 * pointSpacing_) {}

    std::unique_ptr<_FeatCommon<double>> run(FeatScratch<_ScanSet<double>>& scratch) {
        _ScanSet<double>& set = scratch.get();
        setUp(set);
        for (int iteration = 0; iteration < parameters_.maxIterations; ++iteration) {
            residualLimit_ = _openingResidualLimit(iteration, nominal_.getExtrusion(), residualLimit_);
            setAsideOffPlanePoints(set);
            OpeningBoundaryPoints boundary =
                _collectOpeningBoundaryPoints(set, plane_, leastGap(), residualLimit_);
            if (boundary.forFit->points.empty()) {
                if (set.surfaces.size() == 1) {
                    minGap_ *= 0.8;
                }
                continue;
            }
            fitInscribedCircle(*boundary.forFit);
            boundary.forFit.reset();
            // Only a circle of an earlier iteration counts: the placeholder at the origin is none.
            if (hasPrevious_ &&
                _distance(previous_.getCenter(), circle_.getCenter()) <= parameters_.convergeTolerance) {
                return finish(scratch, *boundary.forResult);
            }
            refitPlaneOnRingBand(set);
        }
        throw EFeatFeatureNotFound("HexHole-fit: Unable to extract feature within max. iterations");
    }

private:
    void setUp(_ScanSet<double>& set) {
        lineDirection_ = _meanScanLineDirection(set);
        _fitOpeningFirstPlane(nominal_, set, plane_, planeStatistics_, planeThreshold_.getValue());
        residualLimit_ = _openingExtrusionLimit(nominal_.getExtrusion());
    }

    // 20 point spacings at coarse spacing reach across most of a small hexagon: the lines across its
    // corners gave no boundary points. Once a circle is fitted, the least gap is also held to a third of
    // the inscribed diameter, but not below a few point spacings, where sampling gaps would count.
    double leastGap() const {
        const double apothem = circle_.getRadius();
        if (!hasPrevious_ || !(apothem > 0.0))
            return minGap_;
        return std::min(minGap_, std::max(2.0 * apothem / 3.0, kLeastGapOfSpacings * pointSpacing_));
    }

    // As the hole: strays off the sheet would open gaps of their own where the boundary search looks.
    void setAsideOffPlanePoints(_ScanSet<double>& set) const {
        const double extrusion = nominal_.getExtrusion();
        const double limit = extrusion > 0.0
                                 ? std::max(planeThreshold_.getValue(), _openingExtrusionLimit(extrusion))
                                 : planeThreshold_.getValue();
        _setAsideOffPlaneSpikes(set, plane_, limit, pointSpacing_);
    }

    // In the plane's frame: a first circle, one straight side, then the robust circle through the
    // points near the side midpoints; the circle goes back to scan coordinates.
    void fitInscribedCircle(_ScanLine<double>& boundary) {
        // The frame projection projects the points onto the plane and measures how far the rim stands
        // off it, which widens the ring band.
        const MathVector towardsPlanePoint = plane_.getPoint() - boundary.points.front()->getPoint();
        const MathMatrix toFrame = _projectToPlaneFrame(boundary, plane_.getPoint(), plane_.getNormal(),
                                                        towardsPlanePoint, meanPlaneDistance_);
        _fitCircleSubsampled(boundary, circle_, circleStatistics_, kSelected, kFirstCircleSampleSize);

        const HexagonPlanePoints all = _hexagonPlanePositions(boundary);
        const MathVector line = toFrame.apply(lineDirection_) - toFrame.apply(MathVector(0.0, 0.0, 0.0));
        const double inPlane = std::hypot(line.x, line.y);
        grid_ = {pointSpacing_, inPlane > 0.0 ? line.x / inPlane : 0.0,
                 inPlane > 0.0 ? line.y / inPlane : 0.0};
        const FeatLocalLineFitThreshold lineThreshold;
        _GeoLine<double> side;
        MathStat<double> sideStatistics;
        _GeoPoint<double> starts[2], ends[2];
        centrePlaced_ = true;
        if (_extractLineSegments(boundary, 1, side, sideStatistics, starts, ends, lineThreshold.getValue(),
                                 true) != 0) {
            fitRimFromFirstCircle(all, lineThreshold.getValue(), 0.0);
        } else {
            fitRimFromMidpoints(boundary, all, side, lineThreshold.getValue());
        }
        circle_.transform(toFrame.inverse());
    }

    // The robust circle through the points near the side midpoints starts the hexagon, turned as the side.
    void fitRimFromMidpoints(const _ScanLine<double>& boundary, const HexagonPlanePoints& all,
                             const _GeoLine<double>& side, double lineThreshold) {
        double corridorHalfWidth = 0.0;
        const std::unique_ptr<_ScanLine<double>> apothem =
            _hexApothemPoints(boundary, circle_, side, corridorHalfWidth);
        const std::unique_ptr<_ScanLine<double>> fitPoints = _copyToFeatScanPoints(*apothem, kSelected);
        if (fitPoints->points.size() < 3) {
            // Too few points near the midpoints for a circle: the hexagon starts from the first one.
            const MathVector towards = _towardsHexSide(circle_.getCenter(), side);
            fitRimFromFirstCircle(all, lineThreshold, std::atan2(towards.y, towards.x));
            return;
        }
        MathStat<double> robustStatistics;
        _robustFitCircle(*fitPoints, circle_, robustStatistics, kSelected, 0.0);
        const double band =
            _hexStrayBand(lineThreshold, pointSpacing_, corridorHalfWidth, circle_.getRadius());
        if (_dropHexStrays(*fitPoints, circle_, band))
            _robustFitCircle(*fitPoints, circle_, robustStatistics, kSelected, 0.0);
        const MathVector towards = _towardsHexSide(circle_.getCenter(), side);
        fitRimFrom(all, std::atan2(towards.y, towards.x), band);
    }

    // Sides crossed by few lines can leave no three points in a row for the side search, or too few near
    // the midpoints for the circle through them (small hexagons under sparse lines were refused so); the
    // hexagon's starts spread over its 60 degrees need neither, only the first circle. Without a hexagon
    // from there either, no side was found.
    void fitRimFromFirstCircle(const HexagonPlanePoints& all, double lineThreshold, double turn) {
        const double widestCorridor =
            circle_.getRadius() * _kHexCorridorRatio * _kHexCorridorWidening * _kHexCorridorWidening;
        const double band = _hexStrayBand(lineThreshold, pointSpacing_, widestCorridor, circle_.getRadius());
        if (!fitRimFrom(all, turn, band))
            throw EFeatFeatureNotFound("HexHole-fit: Unable to extract line segment from edge points");
    }

    bool fitRimFrom(const HexagonPlanePoints& all, double turn, double band) {
        const MathVector c = circle_.getCenter().getCoordinates();
        const std::optional<RegularHexagon> hexagon =
            _fitHexagonRim(all, {c.x, c.y, turn, circle_.getRadius()}, band);
        if (!hexagon)
            return false;
        circle_.setCenter(_GeoPoint<double>(hexagon->x, hexagon->y, c.z));
        circle_.setRadius(hexagon->apothem);
        centrePlaced_ = _hexagonCentrePlaced(all, *hexagon, band, grid_);
        return true;
    }

    // Not converged yet: the plane of the ring band about the circle becomes the reference of the next
    // boundary search, whose residuals are the distances from it.
    void refitPlaneOnRingBand(_ScanSet<double>& set) {
        const double inner = kRingInnerRadiusRatio * (circle_.getRadius() + meanPlaneDistance_);
        _refitOpeningPlaneOnRingBand(set, _GeoLine<double>(circle_.getCenter(), circle_.getNormal()), inner,
                                     inner + parameters_.ringBandSize, nominal_.getRefSurfaceDeviationLimit(),
                                     planeThreshold_.getValue(), 2.0 * residualLimit_, plane_,
                                     ringPlaneStatistics_, planeStatistics_);
        circle_.setCenter(_project(circle_.getCenter(), plane_));
        previous_ = circle_;
        hasPrevious_ = true;
    }

    std::unique_ptr<_FeatCommon<double>> finish(FeatScratch<_ScanSet<double>>& scratch,
                                                const _ScanLine<double>& boundary) {
        const FeatLocalLineFitThreshold lineThreshold;
        if (!boundaryOnRim(boundary, circle_, 2.0 * lineThreshold.getValue()))
            throw EFeatFeatureNotFound("HexHole-fit: Most edge points lie off the hexagon");
        if (!centrePlaced_)
            throw EFeatFeatureNotFound("HexHole-fit: Too few edge points on the sides to place the centre");
        for (const _ScanPoint<double>* point : boundary.points) {
            nominal_.getIntermediateResult().add(new _GeoPoint<double>(point->getPoint()));
        }
        nominal_._orientPlaneNormal(circle_);
        scratch.release();
        auto result = _newResultRecord<_FeatHexHole<double>>(circle_.getCenter(), circle_.getNormal(),
                                                             circle_.getRadius());
        result->setAxisStatistics(0, ringPlaneStatistics_);
        result->setAxisStatistics(1, circleStatistics_);
        result->setStoreProjectedResults(nominal_.getStoreProjectedResults());
        nominal_.transformResultsInto(*result, plane_, circle_.getCenter());
        return result;
    }

    _FeatHexHole<double>& nominal_;
    const HexHoleParameters parameters_;
    const double pointSpacing_;
    double minGap_; // g
    const FeatLocalPlaneFitThreshold planeThreshold_;
    _GeoCircle<double> circle_;   // C
    _GeoCircle<double> previous_; // Q
    bool hasPrevious_ = false;
    SamplingGrid grid_;
    MathVector lineDirection_{0.0, 0.0, 0.0};
    bool centrePlaced_ = true;             // false when the last hexagon's points could not place its centre
    _GeoPlane<double> plane_;              // P
    MathStat<double> planeStatistics_;     // s1
    MathStat<double> ringPlaneStatistics_; // s2
    MathStat<double> circleStatistics_;    // s3
    double residualLimit_ = 0.0;           // b
    double meanPlaneDistance_ = 0.0;       // m
};

} // namespace

template <class T> std::unique_ptr<_FeatCommon<T>> _FeatHexHole<T>::extract(const _ScanSet<T>& scanSet) {
    return _runExtraction(_makeExtractionScratch(scanSet), [&](FeatScratch<_ScanSet<T>>& scratch) {
        _HexHoleFit fit(*this, scanSet);
        return fit.run(scratch);
    });
}

template std::unique_ptr<_FeatCommon<double>> _FeatHexHole<double>::extract(const _ScanSet<double>&);

} // namespace ZELM
