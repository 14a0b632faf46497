// Gap and flush extraction: a plane fitted to each panel's end of the scan lines, vertex points where the
// profiles leave the panels, two border lines through them, then each panel refitted on a patch set back
// from its border until the middle of the joint stops moving. A single scan line stands in for the
// panels with two lines in its own plane.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "core/geo_functions.h"
#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/geo_plane_box_vol.h"
#include "core/math_median.h"
#include "core/math_stat.h"
#include "core/math_vector.h"
#include "core/scan_line.h"
#include "core/scan_set.h"
#include "errors/rv_exception.h"
#include "feature/feat_extraction.h"
#include "feature/feat_gap_flush.h"
#include "feature/feat_result_record.h"
#include "feature/gap_flush_borders.h"
#include "feature/gap_flush_grid_phase.h"
#include "feature/sheet_opening_frame.h"
#include "feature/within_scan_extent.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_scan_point.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/line_point_statistics.h"
#include "fit/line_spacing.h"
#include "fit/new_fit_point.h"
#include "fit/orient_along.h"
#include "fit/plane_fit.h"
#include "fit/plane_fit_in_band.h"
#include "fit/point_labelling.h"
#include "fit/point_spacing.h"
#include "fit/vertex_point.h"

namespace ZELM {

namespace {

constexpr int kSelected = 100;
constexpr double kMinimumExtrusion = 300.0;
// A border takes the vertex points within this many line-fit thresholds of its line.
constexpr double kSegmentReach = 3.0;
// Each border is seen on at least this share of the scan lines: over the working range the borders are
// seen on a fifth of the lines and more, or on a tenth and less, where the vertex points lie scattered
// over deep roundings.
constexpr double kLeastLineShare = 1.0 / 6.0;
// The two borders of a joint run within about 18 degrees of each other.
constexpr double kMinParallelCosine = 0.95;
// The middle of the joint is placed within this (micrometres), or the joint is refused.
constexpr double kMiddleAccuracy = 50.0;
// The gap is measured within this (micrometres), or the joint is refused.
constexpr double kGapAccuracy = 50.0;
// The borders' scatter is taken at this many standard errors of the gap: at one, vertex points scattered
// over deep roundings by fine spacing, whose border leaned by a degree, read the gap 230 to 290 um wide.
constexpr double kGapStandardErrors = 2.0;
// The direction across the joint is placed within this (degrees), or the joint is refused.
constexpr double kDirectionAccuracy = 0.1;

constexpr char kEmptyScanLine[] = "GapFlush-fit: Cannot extract feature from empty scan line";

struct GapFlushParameters {
    int maxIterations;
    double convergeTolerance;
    double patchRadius;
    double backupDistance;
};

// Read once per extraction; a backup that does not clear the patch is refused before any work.
GapFlushParameters readGapFlushParameters() {
    const FeatAlgorithmParameters& parameters = *FeatAlgorithmParameters::instance();
    const GapFlushParameters read{
        parameters.getMaxGapFlushFitIterations(), parameters.getGapFlushCenterConvergeTol(),
        parameters.getGapFlushRefPatchRadius(), parameters.getGapFlushRefPatchBackupDistance()};
    if (!(read.backupDistance > read.patchRadius)) {
        throw EFeatFeatureNotFound("GapFlush-fit: Backup distance must be greater than patch radius.");
    }
    return read;
}

double distanceFromPlane(const _GeoPoint<double>& point, const _GeoPlane<double>& plane) {
    return std::abs((point - plane.getPoint()).dot(plane.getNormal()));
}

// The state of one gap and flush extraction between its steps.
template <class T> class _GapFlushFit {
public:
    _GapFlushFit(_FeatGapFlush<T>& nominal, _ScanSet<T>& set, const GapFlushParameters& parameters,
                 double lineThreshold)
        : nominal_(nominal), set_(set), parameters_(parameters), lineThreshold_(lineThreshold),
          nominalMode_(nominal.getSearchRadius() > 0) {}

    std::unique_ptr<_FeatCommon<T>> run(FeatScratch<_ScanSet<T>>& scratch) {
        prepare();
        for (int i = 0;; ++i) {
            if (i >= parameters_.maxIterations) {
                throw EFeatFeatureNotFound("GapFlush-fit: Unable to extract feature within max. iterations");
            }
            std::unique_ptr<_ScanLine<T>> vertices = _newEmptyScanLine();
            if (singleLine_) {
                singleLinePass(*vertices);
            } else if (!severalLinePass(*vertices)) {
                probeLength_ *= 0.8;
                continue;
            }
            if (i > 0 && _distance(previous_, location_) <= parameters_.convergeTolerance) {
                if (!singleLine_) {
                    checkMiddlePlaced();
                    checkDirectionPlaced();
                    checkGapPlaced();
                }
                for (const _ScanPoint<T>* point : vertices->points) {
                    nominal_.getIntermediateResult().add(new _GeoPoint<T>(point->getPoint()));
                }
                return finish(scratch);
            }
            _setPointLevel(set_, 1, kSelected);
            previous_ = location_;
        }
    }

private:
    const _ScanSurface<T>& surface() const { return *set_.surfaces.front(); }

    void prepare() {
        if (set_.surfaces.empty()) {
            throw EFeatFeatureNotFound(kEmptyScanLine);
        }
        pointSpacing_ = _computePointSpacing(set_);
        singleLine_ = surface().size() == 1;
        if (!singleLine_) {
            lineSpacing_ = _computeLineSpacing(set_);
            if (lineSpacing_ < 0) {
                throw EFeatInsufficientData("GapFlush-fit: Not enough data to compute line spacing.");
            }
            lineDirection_ = _meanScanLineDirection(set_);
            scanLineCount_ = countScanLines();
        }
        probeLength_ = 12.0 * pointSpacing_;
        chooseSides();
        const unsigned endCount = static_cast<unsigned>(_meanPointsPerLine(surface(), 0) * 0.25);
        if (!singleLine_) {
            _fitPlaneToSurface(surface(), kSelected, endCount, side1_, panel1_);
            _fitPlaneToSurface(surface(), kSelected, endCount, 1 - side1_, panel2_);
            location_ = _midPoint(panel1_.getPoint(), panel2_.getPoint());
            if (nominalMode_) {
                orientPanelsAlong(nominal_.getOrientation());
            } else {
                panel2_.setNormal(_orientAlong(panel2_.getNormal(), panel1_.getNormal()));
            }
        }
    }

    std::size_t countScanLines() const {
        std::size_t count = 0;
        for (int index = 0; index < surface().size(); ++index) {
            const _ScanFrame<T>* frame = surface().at(index);
            count += frame->hasScanLine() && frame->getScanLine()->points.size() >= 3 ? 1 : 0;
        }
        return count;
    }

    // In nominal mode the direction says which end of the lines holds panel 1: the end it points to.
    void chooseSides() {
        if (!nominalMode_) {
            return;
        }
        const _GeoPlaneBoxVol<T> band(_GeoPlane<T>(nominal_.getLocation(), nominal_.getOrientation()),
                                      nominal_.getSearchRadius());
        _labelPointsInVolume(set_, band, false, 1, kSelected, 1, false);
        const _ScanLine<T>* last = nullptr;
        for (int index = surface().size() - 1; index >= 0 && last == nullptr; --index) {
            const _ScanFrame<T>* frame = surface().at(index);
            if (frame->hasScanLine()) {
                last = frame->getScanLine();
            }
        }
        if (last == nullptr || last->points.size() < 2) {
            throw EFeatFeatureNotFound(kEmptyScanLine);
        }
        const MathVector towardsStart = last->points.front()->getPoint() - last->points.back()->getPoint();
        side1_ = towardsStart.dot(nominal_.getDirection()) >= 0.0 ? 0 : 1;
    }

    void orientPanelsAlong(const MathVector& reference) {
        panel1_.setNormal(_orientAlong(panel1_.getNormal(), reference));
        panel2_.setNormal(_orientAlong(panel2_.getNormal(), reference));
    }

    MathVector meanNormal() const { return (panel1_.getNormal() + panel2_.getNormal()) / 2.0; }

    // Flush from the crossings of the mean-normal line through the location with both panels: positive
    // when panel 2 lies along the mean normal from panel 1. Returns the crossings' midpoint.
    _GeoPoint<T> measureFlush(const _GeoLine<T>& across) {
        const _GeoPoint<T> c1 = _intersect(across, panel1_);
        const _GeoPoint<T> c2 = _intersect(across, panel2_);
        flush_ = _distance(c1, c2);
        if ((c2 - c1).dot(meanNormal_) < 0.0) {
            flush_ = -flush_;
        }
        return _midPoint(c1, c2);
    }

    // One scan line: the panels are the lines where its profile leaves each end.
    void singleLinePass(_ScanLine<T>& vertices) {
        const _ScanFrame<T>* frame = surface().at(0);
        if (!frame->hasScanLine()) {
            throw EFeatInsufficientData("GapFlush-fit (single-line case): Scan line does not exist.");
        }
        const _ScanLine<T>& line = *frame->getScanLine();
        const _GeoPlane<T> scanPlane = fitScanPlane(line);
        const double depth = parameters_.backupDistance - parameters_.patchRadius;
        _GeoLine<T> reference1;
        _GeoLine<T> reference2;
        const _GeoPoint<T> t1 = _findVertexPoint(line, probeLength_ / 2, parameters_.patchRadius, depth,
                                                 probeLength_, pointSpacing_, kSelected, false, reference1);
        const _GeoPoint<T> t2 = _findVertexPoint(line, probeLength_ / 2, parameters_.patchRadius, depth,
                                                 probeLength_, pointSpacing_, kSelected, true, reference2);
        const _GeoPoint<T> w1 = _project(t1, reference1);
        const _GeoPoint<T> w2 = _project(t2, reference2);
        const _GeoPlane<T> startPanel(w1, reference1.getDirection().cross(scanPlane.getNormal()));
        const _GeoPlane<T> endPanel(w2, reference2.getDirection().cross(scanPlane.getNormal()));
        panel1_ = side1_ == 0 ? startPanel : endPanel;
        panel2_ = side1_ == 0 ? endPanel : startPanel;
        if (panel1_.getNormal().dot(panel2_.getNormal()) < 0.0) {
            panel2_.setNormal(-panel2_.getNormal());
        }
        if (nominalMode_) {
            orientPanelsAlong(nominal_.getOrientation());
        }
        meanNormal_ = meanNormal();
        _appendFitPoint(vertices, _newFitPointAt(w1, 1, 0.0f));
        _appendFitPoint(vertices, _newFitPointAt(w2, 1, 0.0f));
        location_ = _midPoint(w1, w2);
        border_ = _GeoLine<T>(location_, scanPlane.getNormal());
        const _GeoLine<T> across(location_, meanNormal_);
        gap_ = _distance(t2, _project(t2, across)) + _distance(t1, _project(t1, across));
        location_ = measureFlush(across);
        direction_ = meanNormal_.cross(border_.getDirection());
    }

    // The plane of the scan line; a straight profile has none.
    _GeoPlane<T> fitScanPlane(const _ScanLine<T>& line) const {
        _GeoPlane<T> plane;
        int status = -1;
        try {
            status = _fitPlane(line, 1, static_cast<float>(planeThreshold_.getValue()), plane);
        } catch (const EFeatPlaneFitInsufficientData&) {
        }
        if (status < 0) {
            throw EFeatInsufficientData("GapFlush-fit (single-line case): Plane-fit failed.");
        }
        return plane;
    }

    // Several scan lines: border lines through the vertex points, panels refitted behind them. Returns
    // false when no vertex point was found.
    bool severalLinePass(_ScanLine<T>& vertices) {
        std::size_t startCount = 0;
        std::unique_ptr<_ScanLine<T>> found(
            _extractVertexLine(surface(), probeLength_, probeLength_ / 2, parameters_.patchRadius,
                               parameters_.backupDistance, pointSpacing_, kSelected, &startCount));
        meanNormal_ = meanNormal();
        if (found->points.empty()) {
            return false;
        }
        measureRoundings(*found, startCount);
        projectVertices(*found, startCount, vertices);
        _GeoPoint<T> starts[2];
        _GeoPoint<T> ends[2];
        fitBorders(*found, startCount, starts, ends);
        found.reset();
        location_ = _GeoPoint<T>(
            (_vectorOf(starts[0]) + _vectorOf(starts[1]) + _vectorOf(ends[0]) + _vectorOf(ends[1])) / 4.0);
        direction_ = meanNormal_.cross(border_.getDirection());
        if (direction_.dot(panel1_.getPoint() - panel2_.getPoint()) < 0.0) {
            direction_ = -direction_;
        }
        const _GeoPlane<T> middle(location_, direction_);
        gap_ = 0.5 * (distanceFromPlane(starts[0], middle) + distanceFromPlane(starts[1], middle) +
                      distanceFromPlane(ends[0], middle) + distanceFromPlane(ends[1], middle));
        refitPanels();
        panel2_.setNormal(_orientAlong(panel2_.getNormal(), panel1_.getNormal()));
        if (nominalMode_) {
            orientPanelsAlong(nominal_.getOrientation());
        }
        meanNormal_ = meanNormal();
        const _GeoLine<T> across(location_, meanNormal_);
        const _GeoPoint<T> middlePoint = measureFlush(across);
        direction_ = across.getDirection().cross(border_.getDirection());
        location_ = _project(location_, _GeoPlane<T>(middlePoint, across.getDirection()));
        return true;
    }

    // The vertex points are moved onto the plane of the joint; the pass's published points are copies.
    // Their depths below it are kept in each walk's order for the borders to take theirs.
    void projectVertices(_ScanLine<T>& found, std::size_t startCount, _ScanLine<T>& vertices) {
        const _GeoPlane<T> joint(location_, meanNormal_);
        walkDepths_[0].clear();
        walkDepths_[1].clear();
        for (std::size_t i = 0; i < found.points.size(); ++i) {
            _ScanPoint<T>* point = found.points[i];
            walkDepths_[i < startCount ? 0 : 1].push_back(distanceFromPlane(point->getPoint(), joint));
            _setCoordinates(*point, _vectorOf(_project(point->getPoint(), joint)));
            const _FeatScanPoint<T>& fitPoint = _fitPoint(point);
            _appendFitPoint(vertices, _newFitPointCopy(fitPoint, fitPoint.level, fitPoint.residual));
        }
    }

    // How deep a border's own vertex points lie below the plane of the joint (the median). The vertex
    // points of lines that ended elsewhere (dropouts, the scan's ends), which no border takes, lie
    // anywhere: their mean read deep roundings 600 um shallow, and the median of both walks' points
    // together the shallower border's depth where a flush sets the two apart.
    double borderDepth(const _JointBorder& border, const std::vector<double>& walkDepths) const {
        std::vector<double> depths;
        depths.reserve(border.taken.size());
        for (const std::size_t i : border.taken) {
            depths.push_back(walkDepths[i]);
        }
        return _median(depths);
    }

    // Vertex points at the foot of a rounding lie deep below the plane of the joint, and nothing in the
    // points says which way the walls run from there: along either panel's normal, or between them. When
    // the panels stand at an angle, the borders' mean depth times the sine of half that angle is how far
    // the middle may move sideways with the walls' choice; beyond the accuracy the borders cannot be
    // placed on the plane of the joint.
    void checkMiddlePlaced() const {
        const MathVector n1 = _normalizedCopy(panel1_.getNormal());
        const MathVector n2 = _normalizedCopy(_orientAlong(panel2_.getNormal(), n1));
        const double sineOfHalfAngle = (n1 - n2).length() / 2.0;
        if (!(vertexDepth_ * sineOfHalfAngle <= kMiddleAccuracy)) {
            throw EFeatFeatureNotFound("GapFlush-fit: Unable to extract line segments from edge points");
        }
    }

    // The joint's direction is the mean of its two borders' directions. Vertex points found on a few lines
    // only, scattered over deep roundings, leave the borders' directions uncertain by more than the
    // accuracy, and such borders lean by degrees. Vertex points in step with the lines' samples leave it
    // open over the directions their phase allows (taken as evenly spread over them): lines 0.1 and 0.2
    // degrees off square at 150-180 um spacing read it 0.15 degrees off.
    void checkDirectionPlaced() const {
        const double error = std::hypot(directionErrors_[0], directionErrors_[1]) / 2.0;
        const double phaseError = phaseHalfRange_ / std::sqrt(3.0);
        if (!(std::max(error, phaseError) * 180.0 / std::numbers::pi <= kDirectionAccuracy)) {
            throw EFeatFeatureNotFound("GapFlush-fit: Unable to extract line segments from edge points");
        }
    }

    // Half the range of directions that keep each border's vertex points within half a point spacing
    // (along the lines, so its share across the joint) of it, 0 where the points' scatter settles it; and
    // how far the phase leaves the gap open: each border's half range of places, in quadrature (the two
    // borders' phases differ by the gap's share of a spacing, which nothing ties to the grid).
    void measurePhase(const _JointBorder& first, const _JointBorder& second) {
        phaseHalfRange_ = 0.0;
        gapPhaseRange_ = 0.0;
        const MathVector normal = _normalizedCopy(meanNormal_);
        const MathVector along = _normalizedCopy(border_.getDirection());
        const MathVector across = _normalizedCopy(normal.cross(along));
        const MathVector line = lineDirection_ - normal * lineDirection_.dot(normal);
        if (!(line.length() > 0.0))
            return;
        const double halfStep = 0.5 * pointSpacing_ * std::abs(line.dot(across)) / line.length();
        const std::optional<_PhaseDirections> open = _phaseDirections(first, second, along, across, halfStep);
        phaseHalfRange_ = open ? (std::atan(open->high) - std::atan(open->low)) / 2.0 : 0.0;
        gapPhaseRange_ = std::hypot(_phaseOffsetHalfRange(first, along, across, halfStep),
                                    _phaseOffsetHalfRange(second, along, across, halfStep));
    }

    // A vertex point stands half a spacing beyond the last sample before the gap. Where the samples keep
    // in step with a border, every vertex point stands off it by about the same share of a spacing, and
    // nothing tells which: the gap is open over the places the phase leaves to both borders. With two
    // standard errors from the borders' scatter that must stay within the accuracy: lines square to the
    // joint with samples on its walls read the gap a whole spacing (100 um) narrow, lines whose samples
    // step by half a spacing from one line to the next up to 60 um wide.
    void checkGapPlaced() const {
        if (!(gapPhaseRange_ + kGapStandardErrors * gapNoiseError_ <= kGapAccuracy)) {
            throw EFeatFeatureNotFound("GapFlush-fit: Unable to extract line segments from edge points");
        }
    }

    // One border line per walk: the vertex points found from the lines' starts lie on one border, those
    // found from their ends on the other, so neither border's fit can take the other's points; a line
    // whose vertex lies off its border (a dropout or stray samples ended its profile early) drops out.
    void fitBorders(const _ScanLine<T>& found, std::size_t startCount, _GeoPoint<T>* starts,
                    _GeoPoint<T>* ends) {
        std::vector<MathVector> fromStarts;
        std::vector<MathVector> fromEnds;
        for (std::size_t i = 0; i < found.points.size(); ++i)
            (i < startCount ? fromStarts : fromEnds).push_back(found.points[i]->getPoint().getCoordinates());
        const double reach = kSegmentReach * lineThreshold_;
        std::optional<_JointBorder> first = _fitJointBorder(fromStarts, reach, pointSpacing_);
        std::optional<_JointBorder> second = _fitJointBorder(fromEnds, reach, pointSpacing_);
        // A border seen on fewer than half as many lines as the other stands on stray vertex points or on
        // a part of the joint only; one seen on a few of the scan lines only, on the lines where the
        // search stopped at some point of a deep rounding.
        if (!first || !second || !comparable(*first, *second) || !seenOnEnoughLines(*first, *second) ||
            !(std::abs(first->line.getDirection().dot(second->line.getDirection())) > kMinParallelCosine) ||
            !(bordersApart(*first, *second) >= reach)) {
            throw EFeatFeatureNotFound("GapFlush-fit: Unable to extract line segments from edge points");
        }
        starts[0] = first->start;
        ends[0] = first->end;
        starts[1] = second->start;
        ends[1] = second->end;
        const MathVector along = _orientAlong(second->line.getDirection(), first->line.getDirection());
        border_ = _GeoLine<T>(_midPoint(first->line.getPoint(), second->line.getPoint()),
                              (first->line.getDirection() + along) / 2.0);
        _borderStatistics(*first, *second, borderStatistics_);
        directionErrors_[0] = _borderDirectionError(*first);
        directionErrors_[1] = _borderDirectionError(*second);
        measurePhase(*first, *second);
        // The walks lie apart by the flush, and the middle moves with both borders' walls.
        vertexDepth_ = (borderDepth(*first, walkDepths_[0]) + borderDepth(*second, walkDepths_[1])) / 2.0;
        gapNoiseError_ = std::hypot(_borderOffsetError(*first), _borderOffsetError(*second));
    }

    // How far the border walked to from the lines' starts lies from the other one towards the starts'
    // panel. A walk that passes its own border (a shallow step or a rounding it follows down to a floor)
    // stops at the far wall, the other walk's border: the two then lie in the wrong order, or closer than
    // the reach by which a border takes its points, where one wall found by both walks cannot be told from
    // a narrow gap.
    double bordersApart(const _JointBorder& first, const _JointBorder& second) const {
        const _GeoPlane<T>& startPanel = side1_ == 0 ? panel1_ : panel2_;
        const _GeoPlane<T>& endPanel = side1_ == 0 ? panel2_ : panel1_;
        const MathVector along = first.line.getDirection();
        const MathVector normal = _normalizedCopy(meanNormal_);
        MathVector across = startPanel.getPoint() - endPanel.getPoint();
        across = across - along * across.dot(along);
        across = across - normal * across.dot(normal);
        if (!(across.length() > 0.0)) {
            return 0.0;
        }
        return (first.line.getPoint() - second.line.getPoint()).dot(across / across.length());
    }

    bool seenOnEnoughLines(const _JointBorder& first, const _JointBorder& second) const {
        const std::size_t fewer = std::min(first.residuals.size(), second.residuals.size());
        return static_cast<double>(fewer) >= kLeastLineShare * static_cast<double>(scanLineCount_);
    }

    static bool comparable(const _JointBorder& first, const _JointBorder& second) {
        const std::size_t a = first.residuals.size();
        const std::size_t b = second.residuals.size();
        return 2 * std::min(a, b) >= std::max(a, b);
    }

    // Each panel on a patch beyond its border, set back by half the gap, the extrusion and the backup.
    // A patch that reaches onto a rounding leans its panel towards the gap (panels 2.8 degrees apart
    // read 2.0 apart, the middle then judged on the smaller angle): both are set back further by as much
    // as the deeper rounding is deeper than the patch's inner edge lies beyond the border. The deeper,
    // since a walk whose vertex points stop short of a rounding's foot reads it shallow, and one panel
    // cleared alone leans the joint's orientation.
    void refitPanels() {
        const _GeoPlane<T> alongBorder(location_, border_.getDirection());
        const double extrusion = std::max(nominal_.getExtrusion(), kMinimumExtrusion);
        const double setBack = gap_ / 2 + extrusion + parameters_.backupDistance;
        const double innerEdge = extrusion + parameters_.backupDistance - parameters_.patchRadius;
        const auto clear = [&](double depth) { return setBack + std::max(0.0, depth - innerEdge); };
        const double deeper = std::max(roundingDepth_[0], roundingDepth_[1]);
        refitPanel(alongBorder, clear(deeper), panel1_, panel1Statistics_);
        refitPanel(alongBorder, clear(deeper), panel2_, panel2Statistics_);
    }

    // How deep each walk's vertex points lie below the panel it starts on (the median, so that a few
    // lines ending elsewhere do not count): at the foot of a rounding, about as deep as the rounding is
    // wide, next to a sharp border next to nothing.
    void measureRoundings(const _ScanLine<T>& found, std::size_t startCount) {
        const _GeoPlane<T>& startPanel = side1_ == 0 ? panel1_ : panel2_;
        const _GeoPlane<T>& endPanel = side1_ == 0 ? panel2_ : panel1_;
        std::vector<double> depths[2];
        for (std::size_t i = 0; i < found.points.size(); ++i) {
            const bool fromStart = i < startCount;
            depths[fromStart ? 0 : 1].push_back(
                distanceFromPlane(found.points[i]->getPoint(), fromStart ? startPanel : endPanel));
        }
        for (int walk = 0; walk < 2; ++walk) {
            roundingDepth_[walk] = _median(depths[walk]);
        }
    }

    void refitPanel(const _GeoPlane<T>& alongBorder, double setBack, _GeoPlane<T>& panel,
                    MathStat<T>& statistics) {
        const MathVector outwards = _normalizedCopy(_project(panel.getPoint(), alongBorder) - location_);
        const MathVector normal = panel.getNormal(); // the fit writes the panel while it reads this
        panel = _fitPlaneInBand(set_, location_, setBack * outwards, normal, parameters_.patchRadius, panel,
                                statistics);
    }

    // The joint is judged where it was found; a nominal then moves it along its border.
    std::unique_ptr<_FeatCommon<T>> finish(FeatScratch<_ScanSet<T>>& scratch) {
        if (!_withinScanExtent(set_, location_)) {
            throw EFeatFeatureNotFound("GapFlush-fit: The joint found lies outside the scan data");
        }
        if (nominalMode_) {
            location_ = _intersectLinePlane(location_, border_.getDirection(), nominal_.getLocation(),
                                            border_.getDirection());
            if (direction_.dot(nominal_.getDirection()) < 0.0) {
                direction_ = -direction_;
            }
        }
        scratch.release();
        auto result = _newResultRecord<_FeatGapFlush<T>>(location_, meanNormal(), direction_, gap_, flush_);
        result->setAxisStatistics(0, panel1Statistics_);
        result->setAxisStatistics(1, panel2Statistics_);
        result->setAxisStatistics(2, borderStatistics_);
        nominal_.transformResultsInto(*result, panel1_, location_);
        return result;
    }

    _FeatGapFlush<T>& nominal_;
    _ScanSet<T>& set_;
    const GapFlushParameters parameters_;
    const double lineThreshold_; // TL
    const bool nominalMode_;
    const FeatLocalPlaneFitThreshold planeThreshold_; // TP
    bool singleLine_ = false;
    double pointSpacing_ = 0.0;            // ps
    double lineSpacing_ = 0.0;             // ls
    double probeLength_ = 0.0;             // Lp
    int side1_ = 0;                        // s1: 0 when panel 1 holds the start of the lines
    _GeoPlane<T> panel1_;                  // P1
    _GeoPlane<T> panel2_;                  // P2
    MathVector meanNormal_{0.0, 0.0, 0.0}; // O
    _GeoLine<T> border_;                   // G
    _GeoPoint<T> location_;                // R
    _GeoPoint<T> previous_;                // Q
    MathVector direction_{0.0, 0.0, 0.0};  // D
    double gap_ = 0.0;
    double flush_ = 0.0;
    // The last pass's vertex points' distances from the plane of the joint, per walk, and the mean of
    // its two borders' depths.
    std::vector<double> walkDepths_[2];
    double vertexDepth_ = 0.0;
    // How deep the vertex points of the walks from the lines' starts and ends lie below their panels.
    double roundingDepth_[2] = {0.0, 0.0};
    // The standard errors of the last pass's two border directions (radians).
    double directionErrors_[2] = {0.0, 0.0};
    // Half the range of directions the last pass's vertex points leave open by the grid's phase (radians).
    double phaseHalfRange_ = 0.0;
    // How far the last pass's vertex points leave the gap open by the grid's phase, and the gap's
    // standard error from their scatter (micrometres).
    double gapPhaseRange_ = 0.0;
    double gapNoiseError_ = 0.0;
    MathVector lineDirection_{0.0, 0.0, 0.0};
    // The scan lines of the first surface that a vertex search can walk (three points or more).
    std::size_t scanLineCount_ = 0;
    MathStat<T> panel1Statistics_; // S0
    MathStat<T> panel2Statistics_; // S1
    MathStat<T> borderStatistics_; // S2
};

} // namespace

template <class T> std::unique_ptr<_FeatCommon<T>> _FeatGapFlush<T>::extract(const _ScanSet<T>& scanSet) {
    const GapFlushParameters parameters = readGapFlushParameters();
    const FeatLocalLineFitThreshold lineThreshold;
    return _runExtraction(_makeExtractionScratch(scanSet), [&](FeatScratch<_ScanSet<T>>& scratch) {
        _GapFlushFit<T> fit(*this, scratch.get(), parameters, lineThreshold.getValue());
        return fit.run(scratch);
    });
}

template <class T> bool _FeatGapFlush<T>::isOnFeature(const _GeoPoint<T>& point) const {
    const _GeoPlane<T> middle(this->location_, direction_);
    const FeatLocalLineFitThreshold threshold;
    return std::abs(distanceFromPlane(point, middle) - 0.5 * gap_) < threshold.getValue();
}

template std::unique_ptr<_FeatCommon<double>> _FeatGapFlush<double>::extract(const _ScanSet<double>&);
template bool _FeatGapFlush<double>::isOnFeature(const _GeoPoint<double>&) const;

} // namespace ZELM
