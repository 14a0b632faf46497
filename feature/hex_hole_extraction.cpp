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
// A corridor of this share of the radius about each midpoint line (the radius divided by 13.856).
constexpr double kCorridorRatio = 0.07217090069284064;
constexpr double kSixtyDegrees = 3.141592653589793 * 0.3333333333333333;
constexpr unsigned kEnoughApothemPoints = 6;
constexpr int kCorridorRounds = 3;
constexpr double kCorridorWidening = 1.5;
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

// The direction from the centre towards the found side: the first of the three midpoint lines.
MathVector towardsSide(const _GeoPoint<double>& centre, const _GeoLine<double>& side) {
    return _project(centre, side) - centre;
}

// The side midpoints lie between the inscribed and the circumscribed circle, whose radii differ by
// 15%, so within a fifth of the first circle's radius of it. A boundary point far off (an outlier along a
// tilted view axis opens a gap of its own) lying on a corridor's line would otherwise pull the circle
// through the six midpoints millimetres away.
constexpr double kMidpointRingRatio = 0.2;

// Every point of the line (whatever its level) strictly closer than halfWidth to the axis and within the
// ring about the first circle.
void appendPointsNear(const _ScanLine<double>& points, const _GeoLine<double>& axis, double halfWidth,
                      const _GeoCircle<double>& circle, _ScanLine<double>& found) {
    const double ring = kMidpointRingRatio * circle.getRadius();
    for (const _ScanPoint<double>* point : points.points) {
        const _GeoPoint<double> p = point->getPoint();
        if (_distance(p, _project(p, axis)) < halfWidth &&
            std::abs(_distance(p, circle.getCenter()) - circle.getRadius()) <= ring) {
            found.points.reserve(found.points.size() + 1);
            found.points.push_back(new _ScanPoint<double>(*point));
        }
    }
}

// The boundary points near the lines through the centre at 0, 60 and 120 degrees from the side's
// normal, in corridors widened until six points are found or three rounds are spent.
std::unique_ptr<_ScanLine<double>> apothemPoints(const _ScanLine<double>& points,
                                                 const _GeoCircle<double>& circle,
                                                 const _GeoLine<double>& side, double& corridorHalfWidth) {
    const _GeoPoint<double>& centre = circle.getCenter();
    MathVector direction = towardsSide(centre, side);
    double halfWidth = circle.getRadius() * kCorridorRatio;
    MathMatrix turn;
    turn._rotationAboutAxis(circle.getNormal(), kSixtyDegrees);

    auto found = _newEmptyScanLine();
    for (int round = 0; found->points.size() < kEnoughApothemPoints && round < kCorridorRounds; ++round) {
        _clearScanLine(*found);
        for (int j = 0; j < 3; ++j) {
            appendPointsNear(points, _GeoLine<double>(centre, direction), halfWidth, circle, *found);
            direction = turn.apply(direction);
        }
        corridorHalfWidth = halfWidth;
        halfWidth *= kCorridorWidening;
    }
    return found;
}

// A boundary point is the last sheet point before the opening along its scan line, so it lies within a
// point spacing of the rim; within a corridor the side runs off the inscribed circle by the corridor's
// sagitta. A point farther than twice the point spacing beyond both is no rim point (an outlier before
// the rim opens the gap early, one thrown into the opening stands inside it): 160-175 um off, within
// twice the line threshold, one such point among twelve pulled the circle 30-40 um.
double strayBand(double lineThreshold, double pointSpacing, double corridorHalfWidth, double radius) {
    const double sagitta = corridorHalfWidth * corridorHalfWidth / (2.0 * radius);
    return std::min(2.0 * lineThreshold, 2.0 * pointSpacing + sagitta);
}

// An outlier along a tilted view axis lands a boundary point hundreds of micrometres off the rim; on a
// corridor it pulls the circle, within the hole-fit threshold, towards itself. Points farther than the
// band from the circle are dropped for a second fit; true if any was and three are left.
bool dropStrays(_ScanLine<double>& fitPoints, const _GeoCircle<double>& circle, double band) {
    const auto stray = [&](const _ScanPoint<double>* point) {
        return std::abs(_distance(point->getPoint(), circle.getCenter()) - circle.getRadius()) > band;
    };
    const auto strays = std::count_if(fitPoints.points.begin(), fitPoints.points.end(), stray);
    if (strays == 0 || fitPoints.points.size() - static_cast<std::size_t>(strays) < 3)
        return false;
    std::size_t kept = 0;
    for (_ScanPoint<double>* point : fitPoints.points) {
        if (stray(point))
            delete point;
        else
            fitPoints.points[kept++] = point;
    }
    fitPoints.points.resize(kept);
    return true;
}

// The circle through the points near the three midpoint lines rests on a few points of each side: with
// sparse boundary points (coarse spacing, lines far apart) a handful, and its centre wandered 30 to 150 um
// where a hexagon fitted to all the sides' points kept within 25. The regular hexagon (centre, turn,
// apothem) is fitted by least squares, in the plane's frame, to every boundary point of the rim, the
// found side's included; each point belongs to the side whose line it lies farthest beyond (the nearest
// side near the rim).
constexpr int kHexagonSteps = 10;
constexpr std::size_t kLeastHexagonPoints = 6;
constexpr int kTurnStarts = 6;
constexpr int kBandRefits = 3;

struct Hexagon {
    double x, y, turn, apothem;
};

using PlanePoints = std::vector<std::pair<double, double>>;

PlanePoints planePositions(const _ScanLine<double>& line) {
    PlanePoints points;
    points.reserve(line.points.size());
    for (const _ScanPoint<double>* point : line.points) {
        const MathVector p = point->getPoint().getCoordinates();
        points.emplace_back(p.x, p.y);
    }
    return points;
}

// The side of the hexagon a point belongs to (0 to 5) and its distance beyond that side's line.
std::pair<int, double> nearestSide(const Hexagon& h, double px, double py) {
    int best = 0;
    double beyond = -INFINITY;
    for (int k = 0; k < 6; ++k) {
        const double a = h.turn + k * kSixtyDegrees;
        const double d = std::cos(a) * (px - h.x) + std::sin(a) * (py - h.y) - h.apothem;
        if (d > beyond) {
            beyond = d;
            best = k;
        }
    }
    return {best, beyond};
}

// Solves the 4x4 system by elimination with pivoting; false when singular.
bool solveFour(double (&m)[4][5], double (&x)[4]) {
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::abs(m[r][c]) > std::abs(m[pivot][c]))
                pivot = r;
        if (!(std::abs(m[pivot][c]) > 1e-12 * (1.0 + std::abs(m[c][c]))))
            return false;
        std::swap(m[c], m[pivot]);
        for (int r = c + 1; r < 4; ++r) {
            const double f = m[r][c] / m[c][c];
            for (int k = c; k < 5; ++k)
                m[r][k] -= f * m[c][k];
        }
    }
    for (int c = 3; c >= 0; --c) {
        double v = m[c][4];
        for (int k = c + 1; k < 4; ++k)
            v -= m[c][k] * x[k];
        x[c] = v / m[c][c];
    }
    return true;
}

double sumOfSquares(const PlanePoints& points, const Hexagon& h) {
    double sum = 0.0;
    for (const auto& [px, py] : points) {
        const double r = nearestSide(h, px, py).second;
        sum += r * r;
    }
    return sum;
}

// Gauss-Newton from h over the points; the side of each point is chosen anew at every step.
std::optional<Hexagon> fitHexagon(const PlanePoints& points, Hexagon h) {
    if (points.size() < kLeastHexagonPoints)
        return std::nullopt;
    for (int step = 0; step < kHexagonSteps; ++step) {
        double m[4][5] = {};
        for (const auto& [px, py] : points) {
            const auto [k, r] = nearestSide(h, px, py);
            const double a = h.turn + k * kSixtyDegrees;
            // Derivatives of r by the centre, the turn and the apothem.
            const double j[4] = {-std::cos(a), -std::sin(a),
                                 -std::sin(a) * (px - h.x) + std::cos(a) * (py - h.y), -1.0};
            for (int u = 0; u < 4; ++u) {
                for (int v = 0; v < 4; ++v)
                    m[u][v] += j[u] * j[v];
                m[u][4] -= j[u] * r;
            }
        }
        double delta[4];
        if (!solveFour(m, delta))
            return std::nullopt;
        h = {h.x + delta[0], h.y + delta[1], h.turn + delta[2], h.apothem + delta[3]};
    }
    return h;
}

// The points whose distance beyond the hexagon's rim is within the band.
PlanePoints pointsNearRim(const PlanePoints& points, const Hexagon& h, double band) {
    PlanePoints near;
    for (const auto& [px, py] : points)
        if (std::abs(nearestSide(h, px, py).second) <= band)
            near.emplace_back(px, py);
    return near;
}

// The found side can be two sides' points across a corner, its turn 15 to 20 degrees off, and the
// points within the band of a hexagon so turned are too few and the wrong ones (a centre 110 um off on
// 13 lines across). The rim's points (the ring of the midpoints and corners about the circle) are fitted
// from turns spread over the hexagon's 60 degrees, the least sum of squares wins; then the points within
// the band of the winner are fitted again until they stop changing. The circle keeps its own values when
// too few points are left, the equations are singular, or the hexagon would leave the ring.
std::optional<Hexagon> fitRim(const PlanePoints& all, const Hexagon& start, double band) {
    const double ring = kMidpointRingRatio * start.apothem;
    PlanePoints rim;
    for (const auto& [px, py] : all) {
        const double r = std::hypot(px - start.x, py - start.y);
        if (r >= start.apothem - ring && r <= start.apothem * 2.0 / std::sqrt(3.0) + ring)
            rim.emplace_back(px, py);
    }
    std::optional<Hexagon> best;
    double bestSum = INFINITY;
    for (int k = 0; k < kTurnStarts; ++k) {
        Hexagon h = start;
        h.turn += k * kSixtyDegrees / kTurnStarts;
        if (const std::optional<Hexagon> fitted = fitHexagon(rim, h)) {
            const double sum = sumOfSquares(rim, *fitted);
            if (sum < bestSum) {
                bestSum = sum;
                best = fitted;
            }
        }
    }
    std::size_t used = rim.size();
    for (int pass = 0; best && pass < kBandRefits; ++pass) {
        const PlanePoints near = pointsNearRim(all, *best, band);
        if (near.size() == used)
            break;
        used = near.size();
        best = fitHexagon(near, *best);
    }
    if (!best || !(std::hypot(best->x - start.x, best->y - start.y) <= ring &&
                   std::abs(best->apothem - start.apothem) <= ring))
        return std::nullopt;
    return best;
}

// Where few lines cross a small hexagon at coarse spacing, a handful of points per side leave the
// centre to their scatter over the spacing: the hexagon read 31 and 38 um off where the least-squares
// hexagon of the same scan's boundary points, picked with the truth, read 28 um off. The centre counts
// as placed when twice its standard error (the residuals' spread carried through the fit's equations,
// and each side's shift by the grid's phase, below) stays within the opening's centre accuracy.
constexpr double kCentreAccuracy = 25.0;
constexpr double kStandardErrors = 2.0;

// The point spacing and the scan lines' direction in the plane's frame (zero without lines).
struct SamplingGrid {
    double pointSpacing = 0.0;
    double lineX = 0.0, lineY = 0.0;
};

// A boundary point stands off the rim by up to a point spacing along its line, by the place of the
// line's samples against the rim (the grid's phase). Where the phases along a side differ, the offsets
// average out; where they agree (the crossings step by nearly whole spacings from line to line), every
// point of the side stands off by about the same unknown amount, which no count of points narrows: the
// side is placed only within the part of its offsets' reach (the spacing times the sine of its angle to
// the lines) that its points leave unfilled, and counts once, as a shift of all its points, evenly
// spread over that part. Without it, hexagons whose sides lay in phase read 27 and 47 um off (the
// least-squares hexagon of the same points too) where the scatter promised 20 um.
struct SideSpread {
    std::size_t count = 0;
    double low = INFINITY, high = -INFINITY;
    double jacobianSum[4] = {0.0, 0.0, 0.0, 0.0};
};

// The inverse of the 4x4 normal matrix, a column at a time; false when singular.
bool invertFour(const double (&m)[4][5], double (&inverse)[4][4]) {
    for (int e = 0; e < 4; ++e) {
        double system[4][5];
        for (int u = 0; u < 4; ++u) {
            for (int v = 0; v < 4; ++v)
                system[u][v] = m[u][v];
            system[u][4] = u == e ? 1.0 : 0.0;
        }
        double column[4];
        if (!solveFour(system, column))
            return false;
        for (int u = 0; u < 4; ++u)
            inverse[u][e] = column[u];
    }
    return true;
}

// The centre's variance from the sides' shifts: each shift moves the fit by the inverse normal matrix
// times the sum of its points' derivatives.
double sideShiftVariance(const SideSpread (&sides)[6], const Hexagon& h, const double (&inverse)[4][4],
                         const SamplingGrid& grid) {
    double variance = 0.0;
    for (int k = 0; k < 6; ++k) {
        const SideSpread& side = sides[k];
        if (side.count == 0)
            continue;
        const double a = h.turn + k * kSixtyDegrees;
        const double reach =
            grid.pointSpacing * std::abs(std::cos(a) * grid.lineX + std::sin(a) * grid.lineY);
        const double unfilled = std::max(0.0, reach - (side.high - side.low));
        for (int e = 0; e < 2; ++e) {
            double shift = 0.0;
            for (int u = 0; u < 4; ++u)
                shift += inverse[e][u] * side.jacobianSum[u];
            variance += shift * shift * unfilled * unfilled / 12.0;
        }
    }
    return variance;
}

bool centrePlaced(const PlanePoints& all, const Hexagon& h, double band, const SamplingGrid& grid) {
    double m[4][5] = {};
    double sumOfSquares = 0.0;
    std::size_t n = 0;
    SideSpread sides[6];
    for (const auto& [px, py] : all) {
        const auto [k, r] = nearestSide(h, px, py);
        if (std::abs(r) > band)
            continue;
        ++n;
        sumOfSquares += r * r;
        const double a = h.turn + k * kSixtyDegrees;
        const double j[4] = {-std::cos(a), -std::sin(a), -std::sin(a) * (px - h.x) + std::cos(a) * (py - h.y),
                             -1.0};
        SideSpread& side = sides[k];
        ++side.count;
        side.low = std::min(side.low, r);
        side.high = std::max(side.high, r);
        for (int u = 0; u < 4; ++u) {
            side.jacobianSum[u] += j[u];
            for (int v = 0; v < 4; ++v)
                m[u][v] += j[u] * j[v];
        }
    }
    double inverse[4][4];
    if (n <= kLeastHexagonPoints || !invertFour(m, inverse))
        return false;
    const double residualVariance = sumOfSquares / static_cast<double>(n - 4);
    const double variance =
        residualVariance * (inverse[0][0] + inverse[1][1]) + sideShiftVariance(sides, h, inverse, grid);
    return kStandardErrors * std::sqrt(variance) <= kCentreAccuracy;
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

        const PlanePoints all = planePositions(boundary);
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
    void fitRimFromMidpoints(const _ScanLine<double>& boundary, const PlanePoints& all,
                             const _GeoLine<double>& side, double lineThreshold) {
        double corridorHalfWidth = 0.0;
        const std::unique_ptr<_ScanLine<double>> apothem =
            apothemPoints(boundary, circle_, side, corridorHalfWidth);
        const std::unique_ptr<_ScanLine<double>> fitPoints = _copyToFeatScanPoints(*apothem, kSelected);
        if (fitPoints->points.size() < 3) {
            // Too few points near the midpoints for a circle: the hexagon starts from the first one.
            const MathVector towards = towardsSide(circle_.getCenter(), side);
            fitRimFromFirstCircle(all, lineThreshold, std::atan2(towards.y, towards.x));
            return;
        }
        MathStat<double> robustStatistics;
        _robustFitCircle(*fitPoints, circle_, robustStatistics, kSelected, 0.0);
        const double band = strayBand(lineThreshold, pointSpacing_, corridorHalfWidth, circle_.getRadius());
        if (dropStrays(*fitPoints, circle_, band))
            _robustFitCircle(*fitPoints, circle_, robustStatistics, kSelected, 0.0);
        const MathVector towards = towardsSide(circle_.getCenter(), side);
        fitRimFrom(all, std::atan2(towards.y, towards.x), band);
    }

    // Sides crossed by few lines can leave no three points in a row for the side search, or too few near
    // the midpoints for the circle through them (small hexagons under sparse lines were refused so); the
    // hexagon's starts spread over its 60 degrees need neither, only the first circle. Without a hexagon
    // from there either, no side was found.
    void fitRimFromFirstCircle(const PlanePoints& all, double lineThreshold, double turn) {
        const double widestCorridor =
            circle_.getRadius() * kCorridorRatio * kCorridorWidening * kCorridorWidening;
        const double band = strayBand(lineThreshold, pointSpacing_, widestCorridor, circle_.getRadius());
        if (!fitRimFrom(all, turn, band))
            throw EFeatFeatureNotFound("HexHole-fit: Unable to extract line segment from edge points");
    }

    bool fitRimFrom(const PlanePoints& all, double turn, double band) {
        const MathVector c = circle_.getCenter().getCoordinates();
        const std::optional<Hexagon> hexagon = fitRim(all, {c.x, c.y, turn, circle_.getRadius()}, band);
        if (!hexagon)
            return false;
        circle_.setCenter(_GeoPoint<double>(hexagon->x, hexagon->y, c.z));
        circle_.setRadius(hexagon->apothem);
        centrePlaced_ = centrePlaced(all, *hexagon, band, grid_);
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
