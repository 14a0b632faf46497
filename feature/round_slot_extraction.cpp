// Round slot extraction: boundary points of the opening in the sheet plane, the slot by parallel edge
// lines with end arcs or by a downhill-simplex fit of the whole outline, iterated with the sheet refitted
// beside the slot until the slot centre stops moving.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "core/geo_cylinder_open.h"
#include "core/geo_cylinder_open_vol.h"
#include "core/geo_functions.h"
#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/geo_plane_box_vol.h"
#include "core/math_matrix.h"
#include "core/math_stat.h"
#include "core/scan_line.h"
#include "core/scan_set.h"
#include "errors/rv_exception.h"
#include "feature/feat_extraction.h"
#include "feature/feat_result_record.h"
#include "feature/feat_round_slot.h"
#include "feature/round_slot_axis_error.h"
#include "feature/round_slot_rim_fit.h"
#include "feature/round_slot_simplex_fit.h"
#include "feature/sheet_opening_frame.h"
#include "feature/slot_edge_lines.h"
#include "feature/slot_end_arcs.h"
#include "feature/slot_fit_figures.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_threshold.h"
#include "fit/line_spacing.h"
#include "fit/new_fit_point.h"
#include "fit/point_labelling.h"
#include "fit/point_spacing.h"
#include "fit/robust_plane_fit.h"

namespace ZELM {

namespace {

constexpr int kSelected = kOpeningSelected;
constexpr double kWholeNeighbourhood = 50000.0;
constexpr double kFirstLeastGapOfSpacings = 40.0;
constexpr double kLeastGapOfSpacings = 4.0;
constexpr const char* kNoEdgeLines = "RoundSlot-fit: Unable to extract slot edge lines";
constexpr const char* kAxisNotSet = "RoundSlot-fit: Too few edge points on the sides to set the axis";
// The axis's accuracy.
constexpr double kAxisAccuracy = 0.1 * std::numbers::pi / 180.0;
// The accuracy and a quarter over it: short sides at coarse spacing whose standard error is a little
// over the accuracy still hold the axis within it on most scans.
constexpr double kAxisErrorLimit = 1.25 * kAxisAccuracy;
// The whole outline taken in place of sides not found: its standard error does not see the lean of the
// grid's steps along the end arcs, which the placement on the rim takes out only where the points'
// reaches pin it; the outline must hold the axis within the accuracy itself.
constexpr double kOutlineAxisErrorLimit = 0.1 * std::numbers::pi / 180.0;
// The turn's standard error from the rim's likelihood, by either road. Its noise, held at least at a
// quarter of the points' reach, widens the likelihood where the reach rules, and the error reads high
// there: slots whose axis was within the accuracy showed errors up to 1.5 times it, while short sides
// whose samples' phase drifts without wrapping read 2.1 to 2.3 times it, their axis 0.15 to 0.21
// degrees off. The limit lies between.
constexpr double kRimTurnErrorLimit = 1.6 * 0.1 * std::numbers::pi / 180.0;
// Sides on two point columns leave the turn to the rim alone (their lines tilt by where the column's jump
// falls): it must hold the turn within the accuracy at twice its standard error. Such slots whose rim
// read an error of 0.09 to 0.11 degrees were up to 0.18 degrees off.
constexpr double kColumnsTurnErrorLimit = 0.5 * 0.1 * std::numbers::pi / 180.0;

struct RoundSlotParameters {
    int maxIterations;
    double convergeTolerance;
};

RoundSlotParameters readRoundSlotParameters() {
    const FeatAlgorithmParameters& parameters = *FeatAlgorithmParameters::instance();
    return {parameters.getMaxRoundSlotFitIterations(), parameters.getRoundSlotCenterConvergeTol()};
}

double halfWidthFromEnds(const _GeoLine<double>& axis, const _GeoPoint<double>* E1,
                         const _GeoPoint<double>* E2) {
    double sum = 0.0;
    for (int k = 0; k < 2; ++k)
        sum += _distance(E1[k], _project(E1[k], axis)) + _distance(E2[k], _project(E2[k], axis));
    return sum / 2.0;
}

// A pair of lines among the points of the end arcs (the sides run along the scan lines and have no
// points) gives a width, and with it end circles, that the leftover points do not lie on: most of them
// must lie within the band of the nearer end circle.
bool endPointsOnArcs(const _ScanLine<double>& leftover, const SlotEndArcs& arcs, double radius, double band) {
    std::size_t on = 0;
    for (const _ScanPoint<double>* point : leftover.points) {
        const _GeoPoint<double> p = point->getPoint();
        const double d = std::min(_distance(p, arcs.arcCentres[0]), _distance(p, arcs.arcCentres[1]));
        if (std::abs(d - radius) <= band)
            ++on;
    }
    return 5 * on >= 4 * leftover.points.size();
}

// Outliers along a tilted view axis that move a point sideways by more than the boundary search's least
// gap open gaps of their own in the sheet; the longest chord that starts the outline fit may then end
// at one of their points, and the fit stretches the slot to it (5 to 20 mm long, the centre 3 to 10 mm
// off) with one end arc over bare sheet. Each end arc of the result must hold boundary points, at least a
// quarter of those on the other (on right fits the two hold about as many; a narrow slot's arcs hold
// only one or two each).
constexpr std::size_t kLeastArcPoints = 1;

bool endArcsHoldPoints(const _ScanLine<double>& boundary, const _GeoPoint<double>& centre,
                       const MathVector& along, const MathVector& normal, double overallLength, double radius,
                       double band) {
    const double halfStraight = overallLength / 2.0 - radius;
    std::size_t onArc[2] = {0, 0};
    for (const _ScanPoint<double>* point : boundary.points) {
        const MathVector v = point->getPoint() - centre;
        const double a = v.dot(along);
        if (!(std::abs(a) > halfStraight))
            continue;
        const double across = (v - a * along - v.dot(normal) * normal).length();
        if (std::abs(std::hypot(std::abs(a) - halfStraight, across) - radius) <= band)
            ++onArc[a > 0.0 ? 0 : 1];
    }
    const auto [fewer, more] = std::minmax(onArc[0], onArc[1]);
    return fewer >= kLeastArcPoints && 4 * fewer >= more;
}

void moveIntoFrame(_ScanLine<double>& line, const MathMatrix& toFrame) {
    for (_ScanPoint<double>* point : line.points)
        point->position().transform(toFrame);
}

// The state of one round slot extraction between its steps.
class RoundSlotFit {
public:
    RoundSlotFit(_FeatRoundSlot<double>& nominal)
        : nominal_(nominal), parameters_(readRoundSlotParameters()) {}

    std::unique_ptr<_FeatCommon<double>> run(FeatScratch<_ScanSet<double>>& scratch) {
        _ScanSet<double>& set = scratch.get();
        setUp(set);
        const bool oneSurface = set.surfaces.size() == 1;
        SlotFitFigures& figures = _lastSlotFitFigures();
        figures = SlotFitFigures();
        for (int k = 0; k < parameters_.maxIterations; ++k) {
            figures.iterations = k + 1;
            endStatistics_ = MathStat<double>();
            surfaceBand_ = _openingResidualLimit(k, nominal_.getExtrusion(), surfaceBand_);
            OpeningBoundaryPoints boundary =
                _collectOpeningBoundaryPoints(set, plane_, leastGap(), surfaceBand_);
            if (boundary.forFit->points.empty() && oneSurface) {
                edgeDistance_ *= 0.8;
                continue;
            }
            if (oneSurface)
                _markIsolatedPoints(*boundary.forFit, isolationGap(), kSelected, 1);
            meanPlaneDistance_ = _projectOpeningPointsOntoPlane(*boundary.forFit, plane_);
            fitSlot(*boundary.forFit);
            boundary.forFit.reset();
            if (k > 0 && hasPrevious_ && _distance(previous_, centre_) <= parameters_.convergeTolerance) {
                if ((nominal_.getFitOption() == 1 || byOutline_) &&
                    !endArcsHoldPoints(*boundary.forResult, centre_, axis_.getDirection(), plane_.getNormal(),
                                       overallLength_, radius_, 2.0 * lineThreshold_.getValue()))
                    throw EFeatFeatureNotFound(byOutline_ ? kNoEdgeLines
                                                          : "RoundSlot-fit: Unable to fit slot end arcs");
                settleAxis(*boundary.forResult);
                placeOnRim(*boundary.forResult);
                return finish(scratch, *boundary.forResult);
            }
            relabel(set);
        }
        // An outline taken in place of sides not found that does not settle leaves them not found.
        throw EFeatFeatureNotFound(
            byOutline_ ? kNoEdgeLines : "RoundSlot-fit: Unable to extract feature within max. iterations");
    }

private:
    // A gap of 40 point spacings at coarse spacing is as wide as a narrow slot: the chords across its end
    // arcs would drop out and leave the length and axis to the sides alone. Once a slot is fitted and the
    // selection holds only the sheet about it, the least gap is also held to a third of its width, which
    // keeps the arcs' points to within 20 degrees of their tips, but not below a few point spacings, where
    // sampling gaps would count. Not on the first pass: over the whole search region, gaps that outliers
    // open in a tilted sheet would count too. There, at fine spacing, 40 point spacings (under a
    // millimetre at 22 um) let such gaps through, and their stray boundary points outnumbered a side's:
    // with the nominal's width the first pass's least gap is at least a third of it, and at coarse
    // spacing at most half of it (narrow slots lost the chords across their end arcs), shrinking with
    // the spacings' gap while no opening is found.
    double leastGap() const {
        if (!(width_ > 0.0)) {
            const double nominalWidth = nominal_.getWidth();
            if (!(nominalWidth > 0.0))
                return edgeDistance_;
            const double first = kFirstLeastGapOfSpacings * pointSpacing_;
            const double shrunk = first > 0.0 ? edgeDistance_ / first : 1.0;
            return shrunk * std::max(nominalWidth / 3.0, std::min(first, nominalWidth / 2.0));
        }
        return std::min(edgeDistance_, gapOfOpening(width_));
    }

    double gapOfOpening(double width) const {
        return std::max(width / 3.0, kLeastGapOfSpacings * pointSpacing_);
    }

    // The boundary search lists a side's points line after line, one line spacing over the sine of the
    // side's angle to the lines apart: two spacings held every side more than 30 degrees off the lines
    // for isolated, and such a side seeded no pair. A point is isolated when it lies farther than half
    // the opening's width (the fitted one, else the nominal's) from both its neighbours; without a width
    // the spacings alone decide.
    double isolationGap() const {
        const double spacingGap = 2.0 * std::max(pointSpacing_, lineSpacing_);
        const double width = width_ > 0.0 ? width_ : nominal_.getWidth();
        return width > 0.0 ? std::max(spacingGap, width / 2.0) : spacingGap;
    }

    // Short sides under sparse lines and noise leave the axis free by more than its accuracy, as they
    // do a least-squares outline of the same points (0.15 to 0.5 degrees off on small slots at coarse
    // spacing): the axis is refused where its standard error from the boundary points about the outline
    // exceeds the limit. The parallel-edges road takes the axis from the sides alone, so only their
    // points count there; the all-edges road fits the end arcs too.
    bool axisSet(const _ScanLine<double>& boundary, const RoundSlotOutline& outline, SlotAxisFrom from,
                 double limit = kAxisErrorLimit) const {
        const double error = _roundSlotAxisStandardError(boundary, outline, 2.0 * lineThreshold_.getValue(),
                                                         pointSpacing_, from);
        return error <= limit;
    }

    RoundSlotOutline outline() const {
        return {centre_, axis_.getDirection(), plane_.getNormal(), overallLength_, radius_};
    }

    // Sides crossed by too few scan lines set no axis of their own, but the end arcs' points with theirs
    // may (as the rectangle sets a square slot's sides): the slot is then the least-squares outline of
    // all boundary points. Where even that leaves the axis free, the sides' own refusal stands. The
    // all-edges road's outline is held on the rim (below), by its standard error only where the rim
    // cannot be placed.
    void settleAxis(const _ScanLine<double>& boundary) {
        if (nominal_.getFitOption() == 1)
            return;
        if (!byOutline_ && axisSet(boundary, outline(), SlotAxisFrom::Sides))
            return;
        RoundSlotOutline fitted = outline();
        if (!_fitRoundSlotOutline(boundary, fitted, 2.0 * lineThreshold_.getValue(), pointSpacing_) ||
            !axisSet(boundary, fitted, SlotAxisFrom::WholeOutline, kOutlineAxisErrorLimit))
            throw EFeatFeatureNotFound(refusal());
        adopt(fitted);
    }

    // Where the sides were not found the sides' text speaks for the slot, else the axis's own.
    const char* refusal() const { return byOutline_ ? kNoEdgeLines : kAxisNotSet; }

    // The boundary points are the last sheet samples before the opening and the rim lies within a point
    // spacing on along their lines. A line through a side's points turns with the samples' phase where
    // it drifts along the side (0.15 to 0.34 degrees on short sides at coarse spacing, by either road,
    // and the least-squares outline of the same points too); the rim the points' reaches allow does not
    // turn with it where the phase wraps. Either road's slot is finished there, as a whole outline: the
    // parallel sides alone, with the end arcs left as found, had the arcs' points on the sides' ends
    // unplaced and read beyond the accuracy three times as often. Where the phase does not wrap, every
    // turn that keeps the points within their reaches is about as likely: the residuals about a
    // least-squares outline stay small (standard errors within the accuracy on slots 0.13 to 0.21 degrees
    // off), the rim's likelihood does not, and the slot is refused where its turn's standard error
    // exceeds the limit, by either road. Where a side stands on a column of samples the rim is not
    // placed and the least-squares outline stands, but only where the rim's likeliest outline turns from
    // it by no more than the sides' own limit: the column's jumps between its groups turned the one 0.2
    // to 0.5 degrees off (on small slots at coarse spacing) where the other parted from it as far.
    void placeOnRim(const _ScanLine<double>& boundary) {
        const MathVector normal = plane_.getNormal();
        MathVector lines = lineDirection_ - lineDirection_.dot(normal) * normal;
        const bool haveLines = lines.length() > 0.0;
        if (haveLines)
            lines = lines / lines.length();
        const double band = 2.0 * lineThreshold_.getValue();
        RoundSlotOutline fitted = outline();
        double turnError = 0.0;
        if (!haveLines ||
            !_fitRoundSlotOutlineToRim(boundary, fitted, band, pointSpacing_, lines, turnError)) {
            if (sidesOnColumns_)
                throw EFeatFeatureNotFound(kNoEdgeLines);
            if (haveLines && !(_roundSlotRimTurnOnSampleColumn(boundary, outline(), band, pointSpacing_,
                                                               lines) <= kAxisErrorLimit))
                throw EFeatFeatureNotFound(refusal());
            if (nominal_.getFitOption() == 1 && !axisSet(boundary, outline(), SlotAxisFrom::WholeOutline))
                throw EFeatFeatureNotFound(kAxisNotSet);
            return;
        }
        if (sidesOnColumns_ && !columnsPinTheTurn(fitted, lines, turnError))
            throw EFeatFeatureNotFound(kNoEdgeLines);
        if (!(turnError <= kRimTurnErrorLimit))
            throw EFeatFeatureNotFound(refusal());
        adopt(fitted);
    }

    // Sides on two point columns: the rim must hold the turn within the accuracy at twice its standard
    // error, and the placed sides must cross more than one column over their length. Within one column
    // the jump is the only thing that turns the rim, and a jump the grid's rounding puts on a side
    // square to the lines with its rim on a column (each point on the rim taken as sheet) turned it
    // 0.12 degrees at a standard error of 0.025.
    bool columnsPinTheTurn(const RoundSlotOutline& fitted, const MathVector& lines, double turnError) const {
        const double straight = fitted.overallLength - 2.0 * fitted.radius;
        return turnError <= kColumnsTurnErrorLimit &&
               std::abs(fitted.along.dot(lines)) * straight >= pointSpacing_;
    }

    void adopt(const RoundSlotOutline& fitted) {
        centre_ = fitted.centre;
        axis_ = _GeoLine<double>(fitted.centre, fitted.along);
        overallLength_ = fitted.overallLength;
        radius_ = fitted.radius;
        width_ = 2.0 * fitted.radius;
    }

    void setUp(_ScanSet<double>& set) {
        pointSpacing_ = _computePointSpacing(set);
        lineSpacing_ = _computeLineSpacing(set);
        if (lineSpacing_ < 0.0)
            throw EFeatInsufficientData("RoundSlot-fit: Not enough data to compute line spacing.");
        edgeDistance_ = kFirstLeastGapOfSpacings * pointSpacing_;
        lineDirection_ = _meanScanLineDirection(set);
        _fitOpeningFirstPlane(nominal_, set, plane_, workingStatistics_, planeThreshold_.getValue());
    }

    // A side of the best pair left without points raises a division by zero in the edge lines; the user
    // reads the slot's own refusal for it, as for any other pair of edge lines not found.
    // 0 on success, kSlotSidesOnTwoColumns where a side stands on two point columns, else -1.
    int fitEdgeLines(_ScanLine<double>& fitPoints, _GeoPoint<double>* E1, _GeoPoint<double>* E2) {
        int found = -1;
        try {
            found = _extractSlotEdgeLines(fitPoints, axis_, edgeStatistics_, E1, E2,
                                          lineThreshold_.getValue(), pointSpacing_, lineDirection_);
        } catch (const EMathDivisionByZero&) {
            found = -1;
        }
        return found;
    }

    // The edge lines take points out of the line and relabel the rest: the whole outline's road, should
    // the sides not be found, needs the points as they were.
    static std::unique_ptr<_ScanLine<double>> copyOfFitPoints(const _ScanLine<double>& fitPoints) {
        auto copy = std::make_unique<_ScanLine<double>>(0u);
        for (_ScanPoint<double>* point : fitPoints.points) {
            const _FeatScanPoint<double>& fitPoint = _fitPoint(point);
            _appendFitPoint(*copy, _newFitPointCopy(fitPoint, fitPoint.level, fitPoint.residual));
        }
        return copy;
    }

    // Axis and end points by the option's start, then the slot in its frame.
    void fitSlot(_ScanLine<double>& fitPoints) {
        const int option = nominal_.getFitOption();
        // Refused before the edge lines, whose own failure would otherwise speak for an option that
        // has no road at all.
        if (option != 0 && option != 1)
            throw EFeatFeatureNotFound("RoundSlot-fit: Invalid RoundSlot fitting option");
        byOutline_ = false;
        if (option == 0) {
            const std::unique_ptr<_ScanLine<double>> whole = copyOfFitPoints(fitPoints);
            if (fitByEdges(fitPoints) == 0)
                return;
            byOutline_ = true;
            try {
                fitByOutline(*whole);
            } catch (const EFeatException&) {
                throw EFeatFeatureNotFound(kNoEdgeLines);
            }
            return;
        }
        fitByOutline(fitPoints);
    }

    void fitByOutline(_ScanLine<double>& fitPoints) {
        simplex_.start(fitPoints, axis_);
        centre_ = axis_.getPoint();
        const MathMatrix toFrame = _frameTransform(centre_, plane_.getNormal(), axis_.getDirection());
        moveIntoFrame(fitPoints, toFrame);
        const _RoundSlotSimplexFit::Solution solution = simplex_.fit(fitPoints, toFrame, centre_, axis_);
        overallLength_ = solution.overallLength;
        width_ = solution.width;
        radius_ = solution.radius;
        edgeStatistics_ = simplex_.edgeStatistics();
        _lastSlotFitFigures().evaluations[0] = simplex_.evaluations()[0];
        _lastSlotFitFigures().evaluations[1] = simplex_.evaluations()[1];
        endStatistics_ = simplex_.capStatistics();
    }

    // What the edge lines return where the sides are not found.
    int fitByEdges(_ScanLine<double>& fitPoints) {
        _GeoPoint<double> E1[2];
        _GeoPoint<double> E2[2];
        const int found = fitEdgeLines(fitPoints, E1, E2);
        if (found != 0 && found != kSlotSidesOnTwoColumns)
            return found;
        // Sides on two point columns lean the whole outline by the column's jump as well: the slot is
        // kept only where the rim pins its turn. Seen on one pass, the columns stand in the scan: a later
        // pass's boundary can hide the jump and still lean with it (0.12 degrees on a slot square to the
        // lines with its rims on a column).
        sidesOnColumns_ = sidesOnColumns_ || found == kSlotSidesOnTwoColumns;
        const double w = halfWidthFromEnds(axis_, E1, E2);
        centre_ = axis_.getPoint();
        const double R0 = w / 2.0;
        const MathMatrix toFrame = _frameTransform(centre_, plane_.getNormal(), axis_.getDirection());
        moveIntoFrame(fitPoints, toFrame);
        const std::optional<SlotEndArcs> arcs =
            _fitSlotEndArcs(fitPoints, toFrame, axis_, R0, 2.0 * lineThreshold_.getValue(), endStatistics_);
        if (!arcs)
            throw EFeatFeatureNotFound("RoundSlot-fit: Unable to fit slot end arcs");
        // A pair whose end circles the leftover points do not lie on is no pair of sides: the slot takes
        // the whole outline's road, as where no pair is found (refused outright, slots that road
        // measures within the accuracy were lost, one scan in eighty over the working range).
        if (!endPointsOnArcs(fitPoints, *arcs, R0, 2.0 * lineThreshold_.getValue()))
            return -1;
        centre_ = arcs->centre;
        overallLength_ = arcs->overallLength;
        width_ = w;
        radius_ = R0;
        return 0;
    }

    // Not converged: the sheet beside the slot gives the next plane; the boundary search then sees only
    // the sheet about the slot's outline.
    void relabel(_ScanSet<double>& set) {
        const double extrusion = nominal_.getExtrusion();
        // Without an extrusion the margin about the slot would be the mean plane distance, a few um on
        // clean data, and the sides of a slot fitted a little inside them would drop out of the next
        // boundary search: the margin keeps the least band of the boundary search instead.
        const double e = _openingExtrusionLimit(extrusion == 0.0 ? meanPlaneDistance_ : extrusion);
        const double deviationLimit = nominal_.getRefSurfaceDeviationLimit();
        if (deviationLimit > 0.0) {
            _labelPointsInVolume(
                set,
                _GeoPlaneBoxVol<double>(_GeoPlane<double>(nominal_.getLocation(), nominal_.getOrientation()),
                                        deviationLimit),
                false, 1, kSelected, 0, false);
        }
        const MathVector across = axis_.getDirection().cross(plane_.getNormal());
        _selectSheetBesideOpening(set, centre_, across, radius_ + meanPlaneDistance_);
        _robustFitPlane(set, plane_, planeStatistics_, kSelected, planeThreshold_.getValue());
        _setPointLevel(set, 1, kSelected);
        _computeResiduals(set, kSelected, 2.0 * surfaceBand_, plane_, workingStatistics_);

        const double sheetBand = extrusion == 0.0 ? kWholeNeighbourhood : _openingExtrusionLimit(extrusion);
        _labelPointsInVolume(set, _GeoPlaneBoxVol<double>(plane_, sheetBand), false, 1, kSelected, 1, false);
        const _GeoPlane<double> crossPlane(centre_, axis_.getDirection());
        _labelPointsInVolume(set, _GeoPlaneBoxVol<double>(crossPlane, overallLength_ / 2.0 + 2.0 * e), false,
                             kSelected, kSelected, 1, false);
        const _GeoPlane<double> sidePlane(centre_, across);
        _labelPointsInVolume(set, _GeoPlaneBoxVol<double>(sidePlane, 2.0 * e + radius_), true, kSelected, 1,
                             1, true);

        centre_ = _project(centre_, plane_);
        previous_ = centre_;
        hasPrevious_ = true;
    }

    std::unique_ptr<_FeatCommon<double>> finish(FeatScratch<_ScanSet<double>>& scratch,
                                                const _ScanLine<double>& boundary) {
        for (const _ScanPoint<double>* point : boundary.points)
            nominal_.getIntermediateResult().add(new _GeoPoint<double>(point->getPoint()));
        MathVector normal = plane_.getNormal();
        MathVector direction = axis_.getDirection();
        if (nominal_.getSearchRadius() > 0.0) {
            if (normal.dot(nominal_.getOrientation()) < 0.0)
                normal = -normal;
            if (direction.dot(nominal_.getDirection()) < 0.0)
                direction = -direction;
        }
        scratch.release();
        auto result = _newResultRecord<_FeatRoundSlot<double>>(centre_, normal, direction, overallLength_,
                                                               width_, radius_);
        result->setAxisStatistics(0, planeStatistics_);
        result->setAxisStatistics(1, edgeStatistics_);
        result->setAxisStatistics(2, endStatistics_);
        result->setStoreProjectedResults(nominal_.getStoreProjectedResults());
        nominal_.transformResultsInto(*result, plane_, centre_);
        return result;
    }

    _FeatRoundSlot<double>& nominal_;
    const RoundSlotParameters parameters_;
    const FeatLocalLineFitThreshold lineThreshold_;
    const FeatLocalPlaneFitThreshold planeThreshold_;
    _RoundSlotSimplexFit simplex_;
    double pointSpacing_ = 0.0;
    double lineSpacing_ = 0.0;
    MathVector lineDirection_{0.0, 0.0, 0.0};
    double edgeDistance_ = 0.0;
    double surfaceBand_ = 0.0;
    double meanPlaneDistance_ = 0.0;
    _GeoPlane<double> plane_;
    _GeoLine<double> axis_;
    _GeoPoint<double> centre_;   // C
    _GeoPoint<double> previous_; // P, once an iteration has fitted a slot
    bool hasPrevious_ = false;
    bool byOutline_ = false;      // this pass's slot is the whole outline's fit
    bool sidesOnColumns_ = false; // some pass's sides stood on two point columns
    double overallLength_ = 0.0;
    double width_ = 0.0;
    double radius_ = 0.0;
    MathStat<double> planeStatistics_;   // axis 0
    MathStat<double> edgeStatistics_;    // axis 1
    MathStat<double> endStatistics_;     // axis 2
    MathStat<double> workingStatistics_; // not reported
};

// An inner region of negative size holds no point.
bool withinBand(const _GeoPlane<double>& plane, double halfWidth, const _GeoPoint<double>& p) {
    return halfWidth >= 0.0 && _GeoPlaneBoxVol<double>(plane, halfWidth).isInside(p);
}

bool withinCylinder(const _GeoLine<double>& axis, double radius, const _GeoPoint<double>& p) {
    return radius >= 0.0 && _GeoCylinderOpenVol<double>(_GeoCylinderOpen<double>(axis, radius)).isInside(p);
}

} // namespace

SlotFitFigures& _lastSlotFitFigures() {
    thread_local SlotFitFigures figures;
    return figures;
}

template <class T> std::unique_ptr<_FeatCommon<T>> _FeatRoundSlot<T>::extract(const _ScanSet<T>& scanSet) {
    return _runExtraction(_makeExtractionScratch(scanSet), [&](FeatScratch<_ScanSet<T>>& scratch) {
        RoundSlotFit fit(*this);
        return fit.run(scratch);
    });
}

template <class T> bool _FeatRoundSlot<T>::isOnFeature(const _GeoPoint<T>& point) const {
    const FeatLocalLineFitThreshold lineThreshold;
    const FeatLocalHoleFitThreshold holeThreshold;
    const double t = lineThreshold.getValue();
    const double h = holeThreshold.getValue();
    const _GeoPoint<T>& c = this->location_;
    const MathVector& n = this->orientation_;
    const MathVector& d = this->direction_;
    const MathVector m = n.cross(d);
    const T L = this->length_;
    const T W = this->width_;
    const T R = radius_;

    if (withinBand(_GeoPlane<T>(c, d), L / 2 - R, point))
        return !withinBand(_GeoPlane<T>(c, m), W / 2 - t, point) &&
               withinBand(_GeoPlane<T>(c, m), W / 2 + t, point);
    for (const double s : {1.0, -1.0}) {
        const bool inEndZone = withinBand(_GeoPlane<T>(c + s * (L / 4) * d, d), L / 4, point);
        const _GeoLine<T> arcAxis(c + s * (L / 2 - R) * d, n);
        if (inEndZone && !withinCylinder(arcAxis, R - h, point) && withinCylinder(arcAxis, R + h, point))
            return true;
    }
    return false;
}

template std::unique_ptr<_FeatCommon<double>> _FeatRoundSlot<double>::extract(const _ScanSet<double>&);
template bool _FeatRoundSlot<double>::isOnFeature(const _GeoPoint<double>&) const;

} // namespace ZELM
