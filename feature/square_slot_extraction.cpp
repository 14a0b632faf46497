// Square slot extraction: boundary points of the opening in the sheet plane, two pairs of parallel sides
// by line segments, the centre where the mid-lines cross, iterated with the sheet refitted beside the
// slot until the centre stops moving.
#include <algorithm>
#include <cmath>
#include <cstdint>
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
#include "feature/square_slot_outline.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/line_fit.h"
#include "fit/line_segments.h"
#include "fit/line_spacing.h"
#include "fit/moment_sums.h"
#include "fit/point_labelling.h"
#include "fit/point_spacing.h"
#include "fit/robust_plane_fit.h"

namespace ZELM {

namespace {

// Points within this many line thresholds of a segment count for it in the segment search.
constexpr double kSegmentBandOfThreshold = 3.0;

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

struct SidePair {
    _GeoLine<double> midLine;
    MathStat<double> statistics;
    double separation = 0.0;
    _GeoPlane<double> sidePlane;
};

constexpr int kMaxSideRefits = 10;
// Boundary points within this many line thresholds of the rectangle's outline count for it: they lie up
// to a point spacing outside the rim, with the noise.
constexpr double kOutlineBandOfThreshold = 2.0;
constexpr double kSideBandOfThreshold = 0.5;

std::vector<_GeoPoint<double>> positions(const _ScanLine<double>& line) {
    std::vector<_GeoPoint<double>> points;
    points.reserve(line.points.size());
    for (const _ScanPoint<double>* point : line.points)
        points.push_back(point->getPoint());
    return points;
}

constexpr const char* kNoSegments = "SquareSlot-fit: Unable to extract line segments from edge points";

// The shared least-squares line through the points near a side. Points that all coincide give no
// direction: no side there.
_GeoLine<double> sideLine(const std::vector<_GeoPoint<double>>& points) {
    _MomentSums sums;
    for (const _GeoPoint<double>& p : points) {
        const MathVector c = p.getCoordinates();
        sums.add(c.x, c.y, c.z);
    }
    try {
        return _fitLineToMoments(sums, MathVector());
    } catch (const EFeatLineFitFailed&) {
        throw EFeatFeatureNotFound(kNoSegments);
    }
}

constexpr double kLeastGapOfSpacings = 4.0;
constexpr double kLeastCrossingLines = 3.0;
constexpr double kLeastEndCrossingLines = 2.0;
// The measuring goal: the centre within 25 um, the length within 60 um.
constexpr double kCentreGoal = 25.0;
constexpr double kLengthGoal = 60.0;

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
            meanPlaneDistance_ = _projectOpeningPointsOntoPlane(*boundary.forFit, plane_);
            const std::vector<_GeoPoint<double>> projected = positions(*boundary.forFit);
            const bool fromSpread = findFirstPair(*boundary.forFit, projected);
            refitSides(projected, pairs_[0]);
            if (fromSpread)
                pairs_[0].statistics = pairStatistics(projected, pairs_[0]);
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
    // (0.2 deg off). Once an outline is fitted, the least gap is also held to a third of its width, but
    // not below a few point spacings, where sampling gaps would count.
    double leastGap() const {
        if (!(width_ > 0.0))
            return edgeDistance_;
        return std::min(edgeDistance_, std::max(width_ / 3.0, kLeastGapOfSpacings * pointSpacing_));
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

    // The segment search takes windows of three boundary points in their order; where the scan lines
    // cross the ends at a few degrees (a slot 70 to 85 degrees to the lines), it can find no pair even
    // with a hundred lines across the long sides. The long sides then come from the points' own spread:
    // their principal axis through their mean, and half the width the median distance from it of the
    // points along the middle half of the length (the long sides' points).
    // True when the pair came from the spread.
    bool findFirstPair(_ScanLine<double>& fitPoints, const std::vector<_GeoPoint<double>>& points) {
        try {
            findPair(fitPoints, pairs_[0]);
            return false;
        } catch (const EFeatFeatureNotFound&) {
            if (!pairFromSpread(points, pairs_[0]))
                throw;
            return true;
        }
    }

    // The statistics the segment search would give the pair: the points' distances from the nearer side,
    // those within the search's band.
    MathStat<double> pairStatistics(const std::vector<_GeoPoint<double>>& points,
                                    const SidePair& pair) const {
        const double band = kSegmentBandOfThreshold * lineThreshold_.getValue();
        const MathVector across = pair.midLine.getDirection().cross(plane_.getNormal()).normalize();
        double sum = 0.0, sumOfSquares = 0.0, sumOfMagnitudes = 0.0;
        double low = INFINITY, high = -INFINITY, largest = 0.0;
        std::uint32_t n = 0;
        for (const _GeoPoint<double>& p : points) {
            const double offset = std::abs((p - pair.midLine.getPoint()).dot(across));
            const double r = offset - pair.separation / 2.0;
            if (std::abs(r) > band)
                continue;
            ++n;
            sum += r;
            sumOfSquares += r * r;
            sumOfMagnitudes += std::abs(r);
            low = std::min(low, r);
            high = std::max(high, r);
            largest = std::max(largest, std::abs(r));
        }
        if (n == 0)
            return MathStat<double>();
        const double mean = sum / n;
        const double sigma = std::sqrt(std::max(0.0, sumOfSquares / n - mean * mean));
        return MathStat<double>(n, mean, high, low, sumOfMagnitudes / n, sigma, largest);
    }

    bool pairFromSpread(const std::vector<_GeoPoint<double>>& points, SidePair& pair) const {
        if (points.size() < 6)
            return false;
        MathVector mean(0.0, 0.0, 0.0);
        for (const _GeoPoint<double>& p : points)
            mean = mean + p.getCoordinates();
        mean = (1.0 / static_cast<double>(points.size())) * mean;
        const MathVector& n = plane_.getNormal();
        MathVector e1 = n.cross(std::abs(n.x) < 0.9 ? MathVector(1.0, 0.0, 0.0) : MathVector(0.0, 1.0, 0.0));
        e1.normalize();
        const MathVector e2 = n.cross(e1);
        double sxx = 0.0, sxy = 0.0, syy = 0.0;
        for (const _GeoPoint<double>& p : points) {
            const MathVector d = p.getCoordinates() - mean;
            const double x = d.dot(e1), y = d.dot(e2);
            sxx += x * x;
            sxy += x * y;
            syy += y * y;
        }
        const double angle = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
        const MathVector u = std::cos(angle) * e1 + std::sin(angle) * e2;
        const MathVector v = n.cross(u);
        double reach = 0.0;
        for (const _GeoPoint<double>& p : points)
            reach = std::max(reach, std::abs((p.getCoordinates() - mean).dot(u)));
        std::vector<double> across;
        for (const _GeoPoint<double>& p : points) {
            const MathVector d = p.getCoordinates() - mean;
            if (std::abs(d.dot(u)) < reach / 2.0)
                across.push_back(std::abs(d.dot(v)));
        }
        if (across.size() < 4)
            return false;
        std::nth_element(across.begin(), across.begin() + across.size() / 2, across.end());
        const double half = across[across.size() / 2];
        if (!(half > kSegmentBandOfThreshold * lineThreshold_.getValue()))
            return false;
        pair.midLine = _GeoLine<double>(_GeoPoint<double>(mean), u);
        pair.separation = 2.0 * half;
        pair.sidePlane = _GeoPlane<double>(pair.midLine.getPoint(), v);
        return true;
    }

    // One pair of parallel sides among the points the previous pair left.
    void findPair(_ScanLine<double>& fitPoints, SidePair& pair) {
        _GeoPoint<double> E1[2];
        _GeoPoint<double> E2[2];
        if (_extractLineSegments(fitPoints, 2, pair.midLine, pair.statistics, E1, E2,
                                 lineThreshold_.getValue(), true) != 0)
            throw EFeatFeatureNotFound(kNoSegments);
        double sum = 0.0;
        for (const _GeoPoint<double>* ends : {E1, E2})
            for (int k = 0; k < 2; ++k)
                sum += _distance(ends[k], _project(ends[k], pair.midLine));
        pair.separation = sum / 2.0;
        // Two pieces of one side (the search can leave them once it has taken the corners with the first
        // pair) make a "pair" a few micrometres wide, and with it a slot 3 mm off: sides within the
        // search's own band of each other are one line, not a pair.
        if (!(pair.separation > kSegmentBandOfThreshold * lineThreshold_.getValue()))
            throw EFeatFeatureNotFound(kNoSegments);
        pair.sidePlane =
            _GeoPlane<double>(pair.midLine.getPoint(), pair.midLine.getDirection().cross(plane_.getNormal()));
    }

    // The segment search counts the points within three thresholds of a side, among them the ends of
    // the sides next to it at both corners, which turn it by about a tenth of a degree. Each side is
    // refitted to the points within half a threshold of it until they stop changing; the mid-line runs
    // midway along the mean direction. A side with fewer than three points of its own is refused.
    void refitSides(const std::vector<_GeoPoint<double>>& points, SidePair& pair) const {
        const double band = kSideBandOfThreshold * lineThreshold_.getValue();
        const MathVector across = pair.midLine.getDirection().cross(plane_.getNormal()).normalize();
        _GeoLine<double> sides[2] = {
            _GeoLine<double>(pair.midLine.getPoint() + (pair.separation / 2.0) * across,
                             pair.midLine.getDirection()),
            _GeoLine<double>(pair.midLine.getPoint() - (pair.separation / 2.0) * across,
                             pair.midLine.getDirection())};
        std::size_t counts[2] = {0, 0};
        for (int pass = 0; pass < kMaxSideRefits; ++pass) {
            bool changed = false;
            for (int k = 0; k < 2; ++k) {
                std::vector<_GeoPoint<double>> near;
                for (const _GeoPoint<double>& p : points)
                    if (_distance(p, _project(p, sides[k])) <= band)
                        near.push_back(p);
                // A pair whose side has no points of its own is no pair of sides: its separation and
                // mid-line would be the segment search's guess (seen 200 um off on a tilted view).
                if (near.size() < 3)
                    throw EFeatFeatureNotFound(kNoSegments);
                changed = changed || near.size() != counts[k];
                counts[k] = near.size();
                sides[k] = sideLine(near);
            }
            if (!changed)
                break;
        }
        MathVector d0 = sides[0].getDirection();
        MathVector d1 = sides[1].getDirection();
        if (d0.dot(d1) < 0.0)
            d1 = -d1;
        if (d0.dot(pair.midLine.getDirection()) < 0.0) {
            d0 = -d0;
            d1 = -d1;
        }
        pair.midLine = _GeoLine<double>(_midPoint(sides[0].getPoint(), sides[1].getPoint()), (d0 + d1) / 2.0);
        // The separation too is the refitted sides': the segment ends it was first taken from may lie on
        // a neighbouring side's corner points.
        pair.separation = (_distance(sides[0].getPoint(), _project(sides[0].getPoint(), sides[1])) +
                           _distance(sides[1].getPoint(), _project(sides[1].getPoint(), sides[0]))) /
                          2.0;
        pair.sidePlane =
            _GeoPlane<double>(pair.midLine.getPoint(), pair.midLine.getDirection().cross(plane_.getNormal()));
    }

    // The second pair among the points the first left; false when there is none at least 45 degrees off
    // the first (a short side crossed by one or two lines holds too few points for the segment search).
    bool findSecondPair(_ScanLine<double>& fitPoints, const std::vector<_GeoPoint<double>>& points) {
        try {
            findPair(fitPoints, pairs_[1]);
            refitSides(points, pairs_[1]);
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
        } else if (!endsBeyondSides(inPlane, band, start)) {
            throw EFeatFeatureNotFound(kNoSegments);
        }
        const std::optional<SlotRectangle> q = _fitSlotRectangle(inPlane, start, band);
        if (!q)
            throw EFeatFeatureNotFound(kNoSegments);
        const MathVector along = std::cos(q->turn) * u + std::sin(q->turn) * v;
        const MathVector across = -std::sin(q->turn) * u + std::cos(q->turn) * v;
        const bool alongLonger = q->halfAlong >= q->halfAcross;
        const MathVector& sideDirection = alongLonger ? along : across;
        const MathVector& endDirection = alongLonger ? across : along;
        if (!crossedByLines(sideDirection, 2.0 * std::max(q->halfAlong, q->halfAcross), kLeastCrossingLines))
            throw EFeatFeatureNotFound(kNoSegments);
        if (!crossedByLines(endDirection, 2.0 * std::min(q->halfAlong, q->halfAcross),
                            kLeastEndCrossingLines) &&
            !placedByAllPoints(inPlane, *q, band, alongLonger, u, v))
            throw EFeatFeatureNotFound(kNoSegments);
        const _GeoPoint<double> centre = origin + q->x * u + q->y * v;
        setPair(pairs_[0], centre, along, 2.0 * q->halfAcross);
        setPair(pairs_[1], centre, across, 2.0 * q->halfAlong);
    }

    // A side of this length along this direction crossed by at least this many scan lines: nearer along
    // the lines, its boundary points are the few a grazing line gives, scattered over the noise and the
    // spacing, and the other sides' corners. The long sides set the axis and need three; an end only
    // places itself along the axis the long sides set, and two lines across it do (one left a slot
    // 55 um off on a grazing line's points).
    bool crossedByLines(const MathVector& direction, double length, double least) const {
        const double sine = direction.cross(lineDirection_).length() / direction.length();
        return length * sine >= least * lineSpacing_;
    }

    // An end crossed by fewer than two lines may still be placed by the rectangle as a whole: its few
    // points, the long sides' corners and the spread of every point's residual. Taken when each end's
    // own points lie on two scan lines and twice the standard errors of the centre and of the length,
    // from all the points and from each end's own, lie within the measuring goal: with all the points'
    // spread a few micrometres, a stray among an end's few read 55 um off, and a grazing line's points
    // taken for an end 2 mm off.
    bool placedByAllPoints(const SlotPlanePoints& points, const SlotRectangle& q, double band,
                           bool alongLonger, const MathVector& u, const MathVector& v) const {
        const std::optional<double> endsError = endsLengthError(points, q, band, alongLonger, u, v);
        if (!endsError)
            return false;
        const std::optional<SlotRectangleErrors> errors = _slotRectangleErrors(points, q, band);
        if (!errors)
            return false;
        const double length = std::max(*endsError, alongLonger ? errors->along : errors->across);
        const double centre = std::max(*endsError / 2.0, errors->centre);
        return 2.0 * centre <= kCentreGoal && 2.0 * length <= kLengthGoal;
    }

    // The length's standard error from each end's own points (within the band of it, away from its
    // corners by the band): the spread of their residuals about the end over their number. Empty when an
    // end's points lie on one scan line, less than half a line spacing apart across the lines.
    std::optional<double> endsLengthError(const SlotPlanePoints& points, const SlotRectangle& q, double band,
                                          bool alongLonger, const MathVector& u, const MathVector& v) const {
        const double lx = lineDirection_.dot(u);
        const double ly = lineDirection_.dot(v);
        const double norm = std::hypot(lx, ly);
        if (!(norm > 0.0))
            return std::nullopt;
        const double c = std::cos(q.turn);
        const double s = std::sin(q.turn);
        const double halfLength = alongLonger ? q.halfAlong : q.halfAcross;
        const double halfWidth = alongLonger ? q.halfAcross : q.halfAlong;
        double low[2] = {INFINITY, INFINITY};
        double high[2] = {-INFINITY, -INFINITY};
        double sumOfSquares[2] = {0.0, 0.0};
        int count[2] = {0, 0};
        for (const auto& [px, py] : points) {
            const double a = c * (px - q.x) + s * (py - q.y);
            const double b = -s * (px - q.x) + c * (py - q.y);
            const double onAxis = alongLonger ? a : b;
            const double offAxis = alongLonger ? b : a;
            const double r = std::abs(onAxis) - halfLength;
            if (std::abs(r) > band || std::abs(offAxis) > halfWidth - band)
                continue;
            const int end = onAxis < 0.0 ? 0 : 1;
            const double acrossLines = (lx * py - ly * px) / norm;
            low[end] = std::min(low[end], acrossLines);
            high[end] = std::max(high[end], acrossLines);
            sumOfSquares[end] += r * r;
            ++count[end];
        }
        double variance = 0.0;
        for (int end = 0; end < 2; ++end) {
            if (!(high[end] - low[end] >= lineSpacing_ / 2.0))
                return std::nullopt;
            variance += sumOfSquares[end] / (count[end] - 1) / count[end];
        }
        return std::sqrt(variance);
    }

    // The ends' start: on either hand along the first pair, the innermost gathering of points between
    // its sides (those within the band of a line across, at least half as many as the fullest such
    // gathering holds): beyond an end the boundary search can find other borders of the sheet.
    static bool endsBeyondSides(const SlotPlanePoints& points, double band, SlotRectangle& start) {
        std::vector<double> below, above;
        for (const auto& [a, b] : points) {
            if (std::abs(b) < start.halfAcross - band)
                (a < 0.0 ? below : above).push_back(std::abs(a));
        }
        double low = 0.0;
        double high = 0.0;
        if (!innermostGathering(below, band, low) || !innermostGathering(above, band, high))
            return false;
        start.x = (high - low) / 2.0;
        start.halfAlong = (high + low) / 2.0;
        return true;
    }

    // The middle of the innermost window of twice the band's width holding at least half the points of
    // the fullest one, and two.
    static bool innermostGathering(std::vector<double>& distances, double band, double& middle) {
        std::sort(distances.begin(), distances.end());
        const std::size_t n = distances.size();
        std::vector<std::size_t> counts(n);
        std::size_t fullest = 0;
        for (std::size_t i = 0, j = 0; i < n; ++i) {
            while (j < n && distances[j] <= distances[i] + 2.0 * band)
                ++j;
            counts[i] = j - i;
            fullest = std::max(fullest, counts[i]);
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (counts[i] >= 2 && 2 * counts[i] >= fullest) {
                middle = distances[i + counts[i] / 2];
                return true;
            }
        }
        return false;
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
