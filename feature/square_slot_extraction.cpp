// Square slot extraction: boundary points of the opening in the sheet plane, two pairs of parallel sides
// by line segments, the centre where the mid-lines cross, iterated with the sheet refitted beside the
// slot until the centre stops moving.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "core/geo_functions.h"
#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/geo_plane_box_vol.h"
#include "core/math_stat.h"
#include "core/scan_line.h"
#include "core/scan_set.h"
#include "errors/rv_exception.h"
#include "feature/feat_extraction.h"
#include "feature/feat_result_record.h"
#include "feature/feat_square_slot.h"
#include "feature/off_plane_spikes.h"
#include "feature/sheet_opening_frame.h"
#include "feature/slot_fit_figures.h"
#include "feature/square_slot_boundary_strays.h"
#include "feature/square_slot_ends.h"
#include "feature/square_slot_outline.h"
#include "feature/square_slot_rim_fit.h"
#include "feature/square_slot_side_pairs.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/line_spacing.h"
#include "fit/point_labelling.h"
#include "fit/point_spacing.h"
#include "fit/robust_plane_fit.h"

namespace ZELM {

namespace {

constexpr int kSelected = kOpeningSelected;
constexpr double kWholeNeighbourhood = 50000.0;
constexpr double kLeastSideAngleCosine = std::numbers::sqrt2 / 2.0; // 45 degrees

struct SquareSlotParameters {
    int maxIterations;
    double convergeTolerance;
};

SquareSlotParameters readSquareSlotParameters() {
    const FeatAlgorithmParameters& parameters = *FeatAlgorithmParameters::instance();
    return {parameters.getMaxSquareSlotFitIterations(), parameters.getSquareSlotCenterConvergeTol()};
}

// Boundary points within this many line thresholds of the rectangle's outline count for it: they lie up
// to a point spacing outside the rim, with the noise.
constexpr double kOutlineBandOfThreshold = 2.0;

// The line's points but those set aside.
std::vector<_GeoPoint<double>> positions(const _ScanLine<double>& line, const std::vector<bool>& setAside) {
    std::vector<_GeoPoint<double>> points;
    points.reserve(line.points.size());
    for (std::size_t i = 0; i < line.points.size(); ++i)
        if (!setAside[i])
            points.push_back(line.points[i]->getPoint());
    return points;
}

constexpr double kLeastGapOfSpacings = 4.0;
constexpr double kLeastCrossingLines = 3.0;
constexpr double kLeastEndCrossingLines = 2.0;

// The state of one square slot extraction between its steps.
class SquareSlotFit {
public:
    explicit SquareSlotFit(_FeatSquareSlot<double>& nominal)
        : nominal_(nominal), parameters_(readSquareSlotParameters()) {}

    std::unique_ptr<_FeatCommon<double>> run(FeatScratch<_ScanSet<double>>& scratch) {
        _ScanSet<double>& set = scratch.get();
        setUp(set);
        const bool oneSurface = set.surfaces.size() == 1;
        bool accepted = false;
        SlotFitFigures& figures = _lastSlotFitFigures();
        figures = SlotFitFigures();
        for (int k = 0; k < parameters_.maxIterations && !accepted; ++k) {
            figures.iterations = k + 1;
            surfaceBand_ = _openingResidualLimit(k, nominal_.getExtrusion(), surfaceBand_);
            setAsideOffPlanePoints(set);
            OpeningBoundaryPoints boundary =
                _collectOpeningBoundaryPoints(set, plane_, leastGap(), surfaceBand_);
            if (boundary.forFit->points.empty() && oneSurface) {
                edgeDistance_ *= 0.8;
                continue;
            }
            if (oneSurface)
                _markIsolatedPoints(*boundary.forFit, 3.0 * std::max(pointSpacing_, lineSpacing_), kSelected,
                                    1);
            const std::vector<bool> offSheet = _setAsideBoundaryOffSheet(*boundary.forFit, plane_);
            meanPlaneDistance_ = _projectOpeningPointsOntoPlane(*boundary.forFit, plane_);
            const std::vector<_GeoPoint<double>> projected = positions(*boundary.forFit, offSheet);
            const bool fromSpread = findFirstPair(*boundary.forFit, projected);
            _refitSidePair(projected, plane_.getNormal(), lineThreshold_.getValue(), pairs_[0]);
            if (fromSpread)
                pairs_[0].statistics =
                    _sidePairStatistics(projected, plane_.getNormal(), lineThreshold_.getValue(), pairs_[0]);
            const bool secondPair = findSecondPair(*boundary.forFit, projected);
            boundary.forFit.reset();
            fitOutline(projected, secondPair);
            centreAndSizes();
            if (k > 0 && hasPrevious_ && _distance(previous_, centre_) <= parameters_.convergeTolerance) {
                // Sides less than 45 degrees apart are one pair seen twice; the direction's sign is the
                // line fit's choice, so only the angle counts.
                const double cosine =
                    std::abs(pairs_[1].midLine.getDirection().dot(pairs_[0].midLine.getDirection()));
                if (cosine > kLeastSideAngleCosine)
                    continue;
                for (const _ScanPoint<double>* point : boundary.forResult->points)
                    nominal_.getIntermediateResult().add(new _GeoPoint<double>(point->getPoint()));
                accepted = true;
                continue;
            }
            relabel(set);
        }
        centre_ = _project(centre_, plane_);
        if (!accepted)
            throw EFeatFeatureNotFound("SquareSlot-fit: Unable to extract feature within max. iterations");
        return finish(scratch);
    }

private:
    void setUp(_ScanSet<double>& set) {
        pointSpacing_ = _computePointSpacing(set);
        lineSpacing_ = _computeLineSpacing(set);
        if (lineSpacing_ < 0.0)
            throw EFeatInsufficientData("SquareSlot-fit: Not enough data to compute line spacing.");
        edgeDistance_ = 20.0 * pointSpacing_;
        lineDirection_ = _meanScanLineDirection(set);
        _fitOpeningFirstPlane(nominal_, set, plane_, workingStatistics_, planeThreshold_.getValue());
    }

    // 20 point spacings at coarse spacing reach across most of a small slot: lines crossing near its
    // corners gave no boundary points, and a short slot's axis rested on the few lines across its middle
    // (0.2 deg off). Once an outline is fitted, its band judges every boundary point by its distance from
    // the rim, and the least gap need only pass the sampling's own gaps, a few point spacings: a third of
    // the width still dropped the lines across the corners, whose points a short side needs (short slots
    // under coarse grids read their axis 0.13 to 0.6 deg off).
    double leastGap() const {
        if (!(width_ > 0.0))
            return edgeDistance_;
        return std::min(edgeDistance_, kLeastGapOfSpacings * pointSpacing_);
    }

    // As the hole: strays off the sheet along a tilted view stand sideways of their place in the plane,
    // where the boundary search takes them for the rim (a slot tilted 41 degrees read 28 um off).
    void setAsideOffPlanePoints(_ScanSet<double>& set) const {
        const double extrusion = nominal_.getExtrusion();
        const double limit = extrusion > 0.0
                                 ? std::max(planeThreshold_.getValue(), _openingExtrusionLimit(extrusion))
                                 : planeThreshold_.getValue();
        _setAsideOffPlaneSpikes(set, plane_, limit, pointSpacing_);
    }

    // The first pair by the segment search, or where it finds none, the long sides from the points'
    // spread. True when the pair came from the spread.
    bool findFirstPair(_ScanLine<double>& fitPoints, const std::vector<_GeoPoint<double>>& points) {
        try {
            _findSidePair(fitPoints, plane_.getNormal(), lineThreshold_.getValue(), pairs_[0]);
            return false;
        } catch (const EFeatFeatureNotFound&) {
            if (!_sidePairFromSpread(points, plane_.getNormal(), lineThreshold_.getValue(), pairs_[0]))
                throw;
            return true;
        }
    }

    // The second pair among the points the first left; false when there is none at least 45 degrees off
    // the first (a short side crossed by one or two lines holds too few points for the segment search).
    bool findSecondPair(_ScanLine<double>& fitPoints, const std::vector<_GeoPoint<double>>& points) {
        try {
            _findSidePair(fitPoints, plane_.getNormal(), lineThreshold_.getValue(), pairs_[1]);
            _refitSidePair(points, plane_.getNormal(), lineThreshold_.getValue(), pairs_[1]);
        } catch (const EFeatFeatureNotFound&) {
            return false;
        }
        return std::abs(pairs_[1].midLine.getDirection().dot(pairs_[0].midLine.getDirection())) <=
               kLeastSideAngleCosine;
    }

    // The segment search and its sides' refits rest on the points of each pair alone, within corridors
    // set by the spacing: a short side crossed by few lines gives no pair (slots at 16 to 69 degrees to
    // the lines refused), or the ends' pair is found among few selected points and the slot read 60 um
    // off. The rectangle is fitted by least squares to every boundary point near its outline, in the
    // sheet plane's frame along the first pair, started from the pairs found, or from the middle points
    // of the two ends beyond the first pair's sides; its sides make the pairs. No rectangle with two
    // points of its own on each side within the band, or a side crossed by too few lines: refused.
    void fitOutline(const std::vector<_GeoPoint<double>>& points, bool secondPair) {
        const double band = kOutlineBandOfThreshold * lineThreshold_.getValue();
        const _GeoPoint<double> origin = pairs_[0].midLine.getPoint();
        MathVector u = pairs_[0].midLine.getDirection();
        u.normalize();
        MathVector v = plane_.getNormal().cross(u);
        v.normalize();
        SlotPlanePoints inPlane;
        inPlane.reserve(points.size());
        for (const _GeoPoint<double>& p : points) {
            const MathVector d = p - origin;
            inPlane.emplace_back(d.dot(u), d.dot(v));
        }
        SlotRectangle start;
        start.halfAcross = pairs_[0].separation / 2.0;
        if (secondPair) {
            start.x = (pairs_[1].midLine.getPoint() - origin).dot(u);
            start.halfAlong = pairs_[1].separation / 2.0;
        } else if (!_endsBeyondSides(inPlane, band, start)) {
            throw EFeatFeatureNotFound(kSquareSlotNoSegments);
        }
        std::optional<SlotRectangle> q = _fitSlotRectangle(inPlane, start, band);
        if (!q)
            throw EFeatFeatureNotFound(kSquareSlotNoSegments);
        const MathVector along = std::cos(q->turn) * u + std::sin(q->turn) * v;
        const MathVector across = -std::sin(q->turn) * u + std::cos(q->turn) * v;
        const bool alongLonger = q->halfAlong >= q->halfAcross;
        const MathVector& sideDirection = alongLonger ? along : across;
        const MathVector& endDirection = alongLonger ? across : along;
        const double sideLength = 2.0 * std::max(q->halfAlong, q->halfAcross);
        const double endLength = 2.0 * std::min(q->halfAlong, q->halfAcross);
        const SlotLineGrid grid{lineDirection_.dot(u), lineDirection_.dot(v), lineSpacing_};
        if (!crossedByLines(sideDirection, sideLength, kLeastCrossingLines) &&
            !(crossedByLines(endDirection, endLength, kLeastCrossingLines) &&
              _sidesPlacedByAllPoints(inPlane, *q, band, !alongLonger, grid)))
            throw EFeatFeatureNotFound(kSquareSlotNoSegments);
        if (!crossedByLines(endDirection, endLength, kLeastEndCrossingLines) &&
            !_sidesPlacedByAllPoints(inPlane, *q, band, alongLonger, grid))
            throw EFeatFeatureNotFound(kSquareSlotNoSegments);
        placeOnRim(inPlane, *q, band, grid);
        const _GeoPoint<double> centre = origin + q->x * u + q->y * v;
        setPair(pairs_[0], centre, std::cos(q->turn) * u + std::sin(q->turn) * v, 2.0 * q->halfAcross);
        setPair(pairs_[1], centre, -std::sin(q->turn) * u + std::cos(q->turn) * v, 2.0 * q->halfAlong);
    }

    // The least-squares rectangle judged measurable, placed on the rim where its points fix it: a side's
    // last sheet points stand off the rim by a part of their reach that drifts with the grid's phase,
    // and a least-squares side turns with the drift.
    void placeOnRim(const SlotPlanePoints& inPlane, SlotRectangle& q, double band,
                    const SlotLineGrid& grid) const {
        const double lineLength = std::hypot(grid.lineX, grid.lineY);
        if (lineLength > 0.0)
            _placeSlotRectangleOnRim(inPlane, q, band, pointSpacing_, grid.lineX / lineLength,
                                     grid.lineY / lineLength);
    }

    // A side of this length along this direction crossed by at least this many scan lines: nearer along
    // the lines, its boundary points are the few a grazing line gives, scattered over the noise and the
    // spacing, and the other sides' corners. The long sides set the axis and need three; an end only
    // places itself along the axis the long sides set, and two lines across it do (one left a slot
    // 55 um off on a grazing line's points). Long sides a few degrees off the lines, crossed by two
    // lines each, hold a point each line gives within a small share of a point spacing of the side; the
    // ends, crossed by three lines or more, then set the axis, and the long sides are judged as ends
    // crossed by few lines are (slots 1 to 7 degrees off the lines were refused).
    bool crossedByLines(const MathVector& direction, double length, double least) const {
        const double sine = direction.cross(lineDirection_).length() / direction.length();
        return length * sine >= least * lineSpacing_;
    }

    void setPair(SidePair& pair, const _GeoPoint<double>& centre, const MathVector& direction,
                 double separation) const {
        pair.midLine = _GeoLine<double>(centre, direction);
        pair.separation = separation;
        pair.sidePlane = _GeoPlane<double>(centre, direction.cross(plane_.getNormal()));
    }

    void centreAndSizes() {
        const _GeoPoint<double> q0 = _intersect(pairs_[0].midLine, pairs_[1].sidePlane);
        const _GeoPoint<double> q1 = _intersect(pairs_[1].midLine, pairs_[0].sidePlane);
        centre_ = _midPoint(q0, q1);
        bool firstPairAlong;
        if (nominal_.getSearchRadius() > 0.0) {
            const MathVector nominalDirection = nominal_.getDirection();
            firstPairAlong = std::abs(pairs_[0].midLine.getDirection().dot(nominalDirection)) >
                             std::abs(pairs_[1].midLine.getDirection().dot(nominalDirection));
        } else {
            firstPairAlong = pairs_[0].separation < pairs_[1].separation;
        }
        const SidePair& along = pairs_[firstPairAlong ? 0 : 1];
        const SidePair& across = pairs_[firstPairAlong ? 1 : 0];
        direction_ = along.midLine.getDirection();
        width_ = along.separation;
        length_ = across.separation;
    }

    void relabel(_ScanSet<double>& set) {
        const double extrusion = nominal_.getExtrusion();
        const double e = extrusion == 0.0 ? meanPlaneDistance_ : _openingExtrusionLimit(extrusion);
        const double deviationLimit = nominal_.getRefSurfaceDeviationLimit();
        if (deviationLimit > 0.0) {
            _labelPointsInVolume(
                set,
                _GeoPlaneBoxVol<double>(_GeoPlane<double>(nominal_.getLocation(), nominal_.getOrientation()),
                                        deviationLimit),
                false, 1, kSelected, 0, false);
        }
        const MathVector across = direction_.cross(plane_.getNormal());
        _selectSheetBesideOpening(set, centre_, across, width_ / 2.0 + meanPlaneDistance_);
        previous_ = centre_;
        hasPrevious_ = true;
        _robustFitPlane(set, plane_, planeStatistics_, kSelected, planeThreshold_.getValue());
        _setPointLevel(set, 1, kSelected);

        const double sheetBand = extrusion == 0.0 ? kWholeNeighbourhood : _openingExtrusionLimit(extrusion);
        _labelPointsInVolume(set, _GeoPlaneBoxVol<double>(plane_, sheetBand), false, 1, kSelected, 1, false);
        const double searchRadius = nominal_.getSearchRadius();
        if (searchRadius > 0.0) {
            const double reach = 2.0 * e + length_ / 2.0 + searchRadius - width_ / 2.0;
            _labelPointsInVolume(set, _GeoPlaneBoxVol<double>(_GeoPlane<double>(centre_, direction_), reach),
                                 false, kSelected, kSelected, 1, false);
            _labelPointsInVolume(set,
                                 _GeoPlaneBoxVol<double>(_GeoPlane<double>(centre_, across), searchRadius),
                                 true, kSelected, 1, 1, true);
            _robustFitPlane(set, plane_, planeStatistics_, kSelected, planeThreshold_.getValue());
        }
        _computeResiduals(set, kSelected, 2.0 * surfaceBand_, plane_, workingStatistics_);
        centre_ = _project(centre_, plane_);
    }

    std::unique_ptr<_FeatCommon<double>> finish(FeatScratch<_ScanSet<double>>& scratch) {
        MathVector normal = plane_.getNormal();
        MathVector direction = direction_;
        if (nominal_.getSearchRadius() > 0.0) {
            if (normal.dot(nominal_.getOrientation()) < 0.0)
                normal = -normal;
            if (direction.dot(nominal_.getDirection()) < 0.0)
                direction = -direction;
        }
        scratch.release();
        auto result = _newResultRecord<_FeatSquareSlot<double>>(centre_, normal, direction, length_, width_);
        result->setAxisStatistics(0, planeStatistics_);
        result->setAxisStatistics(1, pairs_[0].statistics);
        result->setStoreProjectedResults(nominal_.getStoreProjectedResults());
        nominal_.transformResultsInto(*result, plane_, centre_);
        return result;
    }

    _FeatSquareSlot<double>& nominal_;
    const SquareSlotParameters parameters_;
    const FeatLocalLineFitThreshold lineThreshold_;
    const FeatLocalPlaneFitThreshold planeThreshold_;
    double pointSpacing_ = 0.0;
    double lineSpacing_ = 0.0;
    double edgeDistance_ = 0.0;
    MathVector lineDirection_; // unit, or zero without a line of two points
    double surfaceBand_ = 0.0;
    double meanPlaneDistance_ = 0.0;
    _GeoPlane<double> plane_;
    SidePair pairs_[2];
    _GeoPoint<double> centre_;   // C
    _GeoPoint<double> previous_; // P, once an iteration has fitted a slot
    bool hasPrevious_ = false;
    MathVector direction_{0.0, 0.0, 0.0};
    double length_ = 0.0;
    double width_ = 0.0;
    MathStat<double> planeStatistics_;
    MathStat<double> workingStatistics_; // not reported
};

} // namespace

template <class T> std::unique_ptr<_FeatCommon<T>> _FeatSquareSlot<T>::extract(const _ScanSet<T>& scanSet) {
    return _runExtraction(_makeExtractionScratch(scanSet), [&](FeatScratch<_ScanSet<T>>& scratch) {
        SquareSlotFit fit(*this);
        return fit.run(scratch);
    });
}

template <class T> bool _FeatSquareSlot<T>::isOnFeature(const _GeoPoint<T>& point) const {
    const FeatLocalLineFitThreshold lineThreshold;
    const double t = lineThreshold.getValue();
    const _GeoPlane<T> acrossLength(this->location_, this->direction_);
    const _GeoPlane<T> acrossWidth(this->location_, this->orientation_.cross(this->direction_));
    const auto inside = [&](const _GeoPlane<T>& plane, double halfWidth) {
        // A negative inner half-width leaves the inner rectangle empty.
        return halfWidth >= 0.0 && _GeoPlaneBoxVol<T>(plane, halfWidth).isInside(point);
    };
    const T halfLength = this->length_ / 2;
    const T halfWidth = this->width_ / 2;
    if (inside(acrossLength, halfLength - t) && inside(acrossWidth, halfWidth - t))
        return false;
    return inside(acrossLength, halfLength + t) && inside(acrossWidth, halfWidth + t);
}

template std::unique_ptr<_FeatCommon<double>> _FeatSquareSlot<double>::extract(const _ScanSet<double>&);
template bool _FeatSquareSlot<double>::isOnFeature(const _GeoPoint<double>&) const;

} // namespace ZELM
