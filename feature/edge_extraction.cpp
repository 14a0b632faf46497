// Edge extraction: per scan line the point where the profile drops off the surface plane (or its
// extreme point), the edge line through them, the surface plane refitted robustly on a patch set back
// from the edge, until the edge point stops moving. The fixture edge and the edge reference pair share it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "core/geo_cylinder_open.h"
#include "core/geo_cylinder_open_vol.h"
#include "core/geo_functions.h"
#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/geo_plane_box_vol.h"
#include "core/math_stat.h"
#include "core/math_vector.h"
#include "core/scan_set.h"
#include "errors/rv_exception.h"
#include "feature/edge_first_surface.h"
#include "feature/edge_line_growth.h"
#include "feature/feat_edge.h"
#include "feature/feat_extraction.h"
#include "feature/feat_fixture_edge.h"
#include "feature/feat_result_record.h"
#include "feature/within_scan_extent.h"
#include "fit/edge_points.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_runs.h"
#include "fit/fit_point_view.h"
#include "fit/fit_point_walk.h"
#include "fit/line_fit.h"
#include "fit/line_segments.h"
#include "fit/line_spacing.h"
#include "fit/moment_sums.h"
#include "fit/new_fit_point.h"
#include "fit/plane_fit.h"
#include "fit/point_labelling.h"
#include "fit/robust_line_fit.h"
#include "fit/robust_plane_fit.h"

namespace ZELM {

namespace {

constexpr int kSelected = 100;
constexpr int kAside = 1;
constexpr unsigned kPatchPoints = 5;
constexpr double kLeastDropHeight = 300.0;
// Edge heights are averaged within the limit the edge line grows in.
constexpr double kSegmentLimitFactor = _EdgeLineGrowth::kSegmentLimitFactor;
// The lines must start within this share of the drop height of the surface plane, and drop clear of the
// drop height by this many sigma of the patch's noise (a Gaussian's sigma per median absolute distance).
constexpr double kStartShareOfDrop = 0.25;
constexpr double kNoiseSigmas = 6.0;
constexpr double kSigmaPerMedianDistance = 1.4826;
constexpr char kStepBelowDrop[] = "Edge-fit: The surface steps by less than the edge drop height";
constexpr char kDropWithinNoise[] =
    "Edge-fit: The drop off the edge is within the noise of the edge drop height";
constexpr char kEmptyScanLine[] = "Edge-fit: Cannot extract feature from empty scan line";
constexpr char kOutsideScanData[] = "Edge-fit: The edge found lies outside the scan data";
constexpr char kDirectionAlongOrientation[] =
    "Edge-fit: the direction must not be parallel to the orientation";
// Shorter cross products of the unit vectors cannot be normalised.
constexpr double kLeastCrossLength = 1000.0 * 0x1.0p-52;

bool isFinite(const MathVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Whether a growing patch can ever take in `wanted` points; the walk ends once it found them.
bool holdsFinitePoints(const _ScanSet<double>& set, int minLevel, unsigned wanted) {
    unsigned count = 0;
    _forEachScanLine(set, [&](const _ScanLine<double>& line) {
        for (auto it = line.points.begin(); it != line.points.end() && count < wanted; ++it) {
            const _FeatScanPoint<double>& point = _fitPoint(*it);
            if (point.level >= minLevel && isFinite(_coordinates(point)))
                ++count;
        }
    });
    return count >= wanted;
}

// How one run walks its scan lines: from which end the edge points are searched, and to which end
// the first surface plane is fitted.
struct SearchSide {
    int walk = kWalkFromLineEnd;
    int fitSide = 1;
};

// What the edge family's records steer an extraction with.
struct EdgeNominal {
    bool nominalMode;
    bool fixtureRun;
    std::uint32_t searchDirection;
    _GeoPoint<double> location;
    MathVector orientation;
    MathVector direction;
    double searchRadius;
    bool extremePoint;
    bool projectOnMeanHeight;
    double dropHeight;
};

// A nominal cuts its edge line with the plane across the edge (normal orientation x direction), which
// a direction along the orientation leaves undefined.
bool acrossEdge(const EdgeNominal& nominal) {
    return nominal.orientation.cross(nominal.direction).length() >= kLeastCrossLength;
}

// The state of one edge extraction between its steps.
class EdgeFit {
public:
    EdgeFit(_ScanSet<double>& set, const EdgeNominal& nominal)
        : set_(set), first_(*set.surfaces.front()), nominal_(nominal), singleLine_(first_.size() == 1) {}

    bool singleLine() const { return singleLine_; }

    void measureLineSpacing() {
        if (singleLine_)
            return;
        lineSpacing_ = _computeLineSpacing(set_);
        if (lineSpacing_ < 0.0)
            throw EFeatInsufficientData("Edge-fit: Not enough data to compute line spacing.");
    }

    void chooseSearchSide() {
        if (nominal_.fixtureRun) {
            // Walking from the head, the surface lies at the head: the first plane is fitted there.
            side_ = nominal_.searchDirection == 0 ? SearchSide{kWalkFromLineStart, 0}
                                                  : SearchSide{kWalkFromLineEnd, 1};
        } else if (nominal_.nominalMode) {
            band_.emplace(_GeoPlane<double>(nominal_.location, nominal_.orientation), nominal_.searchRadius);
            _labelPointsInVolume(set_, *band_, false, 1, kSelected, kAside, false);
            const _ScanLine<double>& line = lastScanLine();
            const MathVector v = _coordinates(*line.points.front()) - _coordinates(*line.points.back());
            side_ = v.dot(nominal_.direction) >= 0.0 ? SearchSide{kWalkFromLineEnd, 1}
                                                     : SearchSide{kWalkFromLineStart, 0};
        }
    }

    void fitFirstSurface() {
        surface_ = _fitEdgeFirstSurface(first_, side_.fitSide, nominal_.dropHeight);
        firstNormal_ = surface_.getNormal();
    }

    // Returns true once the edge point moved at most the tolerance.
    bool refine(int iteration) {
        depthsBeyond_.clear();
        std::unique_ptr<_ScanLine<double>> edgePoints(
            _extractEdgePoints(first_, surface_, side_.walk, nominal_.dropHeight, kSelected,
                               nominal_.extremePoint, &depthsBeyond_));
        linesWalked_ = edgePoints->points.size();
        std::vector<_GeoPoint<double>> found;
        for (const _ScanPoint<double>* point : edgePoints->points)
            found.push_back(point->getPoint());
        if (singleLine_)
            refineInScanPlane(found);
        else
            refineOnSurface(*edgePoints);
        edgePoints.reset();
        if (!nominal_.projectOnMeanHeight)
            edgePoint_ = _project(edgePoint_, surface_);
        if (iteration > 0 && _distance(previous_, edgePoint_) <= convergeTolerance_) {
            if (!singleLine_)
                checkDropStandsOut();
            published_ = singleLine_ ? std::vector<_GeoPoint<double>>{edgePoint_} : std::move(found);
            return true;
        }
        // The surface refit selected every point again on its last walk.
        if (singleLine_)
            selectAgain(set_);
        previous_ = edgePoint_;
        return false;
    }

    // The edge is where the lines drop the least drop height off the surface. A surface that steps by
    // less (a floor 0.1 or 0.2 mm below) gives no drop: the walk runs on to the lines' far ends, the
    // patch behind them lands on the lower level, and the lines start off it. A step of about the least
    // drop makes the noise decide, line by line, where the drop is. Both are refused once the edge settles:
    // where most lines drop, they must lie, a drop height further on, beyond the drop height by more than
    // six sigma of the patch's noise (a few lines that a stray took off the surface tell nothing), and
    // the lines must start on the surface plane (within a quarter of the drop height).
    void checkDropStandsOut() {
        if (2 * depthsBeyond_.size() > linesWalked_ &&
            median(depthsBeyond_) - nominal_.dropHeight <= kNoiseSigmas * patchNoise())
            throw EFeatFeatureNotFound(kDropWithinNoise);
        if (median(startHeights()) > kStartShareOfDrop * nominal_.dropHeight)
            throw EFeatFeatureNotFound(kStepBelowDrop);
    }

    // How far off the surface plane each line's walk starts (its first selected point).
    std::vector<double>& startHeights() {
        distances_.clear();
        const bool fromStart = side_.walk == kWalkFromLineStart;
        _forEachScanLine(first_, [&](const _ScanLine<double>& line) {
            const std::size_t n = line.points.size();
            for (std::size_t step = 0; step < n; ++step) {
                const _FeatScanPoint<double>& point = _fitPoint(line.points[fromStart ? step : n - 1 - step]);
                if (point.level >= kSelected) {
                    distances_.push_back(
                        std::abs((point.getPoint() - surface_.getPoint()).dot(surface_.getNormal())));
                    break;
                }
            }
        });
        return distances_;
    }

    // The noise of the patch about the surface plane, from the median distance (outliers leave it be).
    double patchNoise() {
        distances_.clear();
        _forEachFitPoint(patch_.set(), [&](_FeatScanPoint<double>& point) {
            distances_.push_back(
                std::abs((point.getPoint() - surface_.getPoint()).dot(surface_.getNormal())));
        });
        return kSigmaPerMedianDistance * median(distances_);
    }

    static double median(std::vector<double>& values) {
        if (values.empty())
            return 0.0;
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        return *middle;
    }

    // The surface normal and the direction turned to the nominal's sides.
    void finish() {
        if (!nominal_.nominalMode)
            return;
        if (surface_.getNormal().dot(nominal_.orientation) < 0.0)
            surface_.setNormal(-surface_.getNormal());
        if (across_.dot(nominal_.direction) < 0.0)
            across_ = -across_;
    }

    const _GeoPoint<double>& edgePoint() const { return edgePoint_; }
    const MathVector& across() const { return across_; }
    const _GeoPlane<double>& surface() const { return surface_; }
    const std::vector<_GeoPoint<double>>& published() const { return published_; }
    const MathStat<double>& surfaceStatistics() const { return surfaceStatistics_; }
    const MathStat<double>& edgeLineStatistics() const { return edgeLineStatistics_; }
    const MathStat<double>& scanLineStatistics() const { return scanLineStatistics_; }

private:
    // The last frame of the first surface that carries a line of at least 2 points.
    const _ScanLine<double>& lastScanLine() const {
        for (int i = first_.size() - 1; i >= 0; --i) {
            const _ScanFrame<double>* frame = first_.at(i);
            if (!frame->hasScanLine())
                continue;
            if (frame->getScanLine()->points.size() < 2)
                break;
            return *frame->getScanLine();
        }
        throw EFeatFeatureNotFound(kEmptyScanLine);
    }

    // One scan line: the surface is the plane across the scan plane through the fitted line.
    void refineInScanPlane(const std::vector<_GeoPoint<double>>& found) {
        const FeatLocalLineFitThreshold threshold;
        _GeoLine<double> line;
        _robustFitLine(*first_.at(0)->getScanLine(), line, scanLineStatistics_, kSelected,
                       threshold.getValue());
        if (found.empty())
            throw EFeatFeatureNotFound(kEmptyScanLine);
        edgePoint_ = found.front();
        across_ = line.getDirection();
        if (across_.dot(edgePoint_ - line.getPoint()) < 0.0)
            across_ = -across_;
        _GeoPlane<double> plane(line.getPoint(), across_.cross(firstNormal_));
        if (nominal_.nominalMode && plane.getNormal().dot(nominal_.orientation) < 0.0)
            plane.setNormal(-plane.getNormal());
        surface_ = plane;
    }

    void refineOnSurface(_ScanLine<double>& edgePoints) {
        projectEdgePoints(edgePoints);
        _GeoPoint<double> starts[2];
        _GeoPoint<double> ends[2];
        const std::vector<_EdgeCandidate> candidates = selectedCandidates(edgePoints);
        if (_extractLineSegments(edgePoints, 1, edgeLine_, edgeLineStatistics_, starts, ends,
                                 lineThreshold_.getValue(), true) < 0)
            throw EFeatFeatureNotFound("Edge-fit: Unable to extract line segment from edge points");
        const std::vector<bool> onLine = _EdgeLineGrowth(lineThreshold_.getValue(), kSelected)
                                             .grow(candidates, edgeLine_, starts[0], ends[0]);
        if (nominal_.projectOnMeanHeight) {
            const MathVector lift = meanHeight(candidates, onLine) * surface_.getNormal();
            edgeLine_.setPoint(edgeLine_.getPoint() + lift);
            starts[0] = starts[0] + lift;
            ends[0] = ends[0] + lift;
        }
        across_ = _normalizedCopy(edgeLine_.getDirection().cross(surface_.getNormal()));
        if (nominal_.nominalMode) {
            const _GeoPlane<double> cut(nominal_.location, nominal_.orientation.cross(nominal_.direction));
            edgePoint_ = _intersect(edgeLine_, cut);
            if (across_.dot(nominal_.direction) < 0.0)
                across_ = -across_;
        } else {
            edgePoint_ = _midPoint(starts[0], ends[0]);
            if (across_.dot(edgePoint_ - surface_.getPoint()) < 0.0)
                across_ = -across_;
        }
        selectReferencePatch();
        _robustFitPlane(patch_.set(), surface_, surfaceStatistics_, kSelected, planeThreshold_.getValue(),
                        &*patchStep_, _OutlierLevels::Leave);
        leaveOutSpikes();
        across_ = _normalizedCopy(edgeLine_.getDirection().cross(surface_.getNormal()));
        if (across_.dot(edgeLine_.getPoint() - surface_.getPoint()) < 0.0)
            across_ = -across_;
    }

    // The robust fit takes a plane once three sigma of its residuals lie within the plane threshold, so
    // spikes within three thresholds of it (outliers of a millimetre or so) still pull on it: a few of them
    // in a patch of thousands of points tilt it by some hundredths of a degree, and along a long edge the
    // points just past a rounded top then drift across the drop height, line by line, so that the edge
    // line leans. The plane is fitted once more to the patch points within three sigma of the residuals'
    // mean; where too few are (an exact patch), the robust fit's plane stays. Its last walk selects every
    // point again for the next edge walk.
    void leaveOutSpikes() {
        const double limit =
            surfaceStatistics_.getAverageError() + 3.0 * surfaceStatistics_.getOneSigmaError();
        // The robust fit's outliers are taken back into the patch on the same walk. Only the patch holds
        // points at or near the selected level.
        _PlaneStepSums step(kSelected, limit);
        _forEachFitPoint(patch_.set(), [&](_FeatScanPoint<double>& point) {
            if (point.level >= kSelected - 1)
                point.level = kSelected;
            step.take(point);
        });
        try {
            _planeOfStep(step, surface_);
        } catch (const EFeatPlaneFitInsufficientData&) {
            selectAllAgain();
            return;
        }
        _computeResiduals(patch_.set(), kSelected, 3.0 * planeThreshold_.getValue(), surface_,
                          surfaceStatistics_);
        selectAllAgain();
    }

    // Every point of level 1 or more is selected again for the next edge walk. Only the patch's levels
    // changed since its walk; the rest of the scan is walked only when the first patch walk passed a
    // point outside the patch that is set aside. After that every point outside the patch stays selected.
    // A nominal's band holds in every walk, not only the first: selected again outside it, the walk
    // would take the floor or a bent sheet beyond the edge for the edge. The points outside the patch
    // keep the band's levels, so only the patch is labelled again.
    void selectAllAgain() {
        selectAgain(band_ || !outsideAside_ ? patch_.set() : set_);
        outsideAside_ = false;
    }

    void selectAgain(const _ScanSet<double>& points) {
        if (!band_) {
            _setPointLevel(points, 1, kSelected);
            return;
        }
        _forEachFitPoint(points, [&](_FeatScanPoint<double>& point) {
            _labelPoint(point, *band_, false, 1, kSelected, kAside, false);
        });
    }

    std::vector<_EdgeCandidate> selectedCandidates(const _ScanLine<double>& points) const {
        std::vector<_EdgeCandidate> candidates;
        for (std::size_t i = 0; i < points.points.size(); ++i)
            if (_fitPoint(points.points[i]).level >= kSelected)
                candidates.push_back({points.points[i]->getPoint(), heights_[i]});
        return candidates;
    }

    // The mean height of the edge points on the edge line, leaving out those farther than the segment
    // limit from their median height: a spike on the surface that a walk took for the edge, or a point
    // that fell on the line's track by chance, moves a plain mean by its height over the number of lines.
    double meanHeight(const std::vector<_EdgeCandidate>& candidates, const std::vector<bool>& onLine) {
        distances_.clear();
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (onLine[i])
                distances_.push_back(candidates[i].height);
        if (distances_.empty())
            throw EFeatFeatureNotFound("Edge-fit: Unable to extract line segment from edge points");
        const auto middle = distances_.begin() + static_cast<std::ptrdiff_t>(distances_.size() / 2);
        std::nth_element(distances_.begin(), middle, distances_.end());
        const double median = *middle;
        const double limit = kSegmentLimitFactor * lineThreshold_.getValue();
        double sum = 0.0;
        unsigned count = 0;
        for (const double h : distances_)
            if (std::abs(h - median) <= limit) {
                sum += h;
                ++count;
            }
        return sum / count;
    }

    // Edge points are moved onto the surface plane, keeping their heights above it, and then set apart as
    // isolated by their gaps along the surface: found by a drop, they lie at any depth between the
    // surface and what is beyond it, and gaps taken in space would set apart most of them wherever the
    // lines cross the edge at an angle.
    void projectEdgePoints(_ScanLine<double>& edgePoints) {
        heights_.clear();
        for (_ScanPoint<double>* point : edgePoints.points) {
            const _GeoPoint<double> foot = _project(point->getPoint(), surface_);
            heights_.push_back((point->getPoint() - foot).dot(surface_.getNormal()));
            _setCoordinates(*point, _vectorOf(foot));
        }
        _markIsolatedPoints(edgePoints, 3.0 * lineSpacing_, kSelected, kAside);
    }

    // A patch about an axis along the surface normal, set back from the edge, grown until it holds 5
    // points. The growth ends only for a finite axis and when 5 points can be taken in at all.
    void selectReferencePatch() {
        const _GeoPoint<double> centre =
            edgePoint_ - (2.0 * lineSpacing_ + nominal_.dropHeight + backup_) * across_;
        if (!isFinite(_vectorOf(centre)) || !isFinite(surface_.getNormal()) ||
            !holdsFinitePoints(set_, 1, kPatchPoints))
            throw EFeatFeatureNotFound("Edge-fit: Unable to find reference patch points");
        const _GeoLine<double> axis(centre, surface_.getNormal());
        double radius = patchRadius_;
        unsigned inside = 0;
        do {
            const _GeoCylinderOpenVol<double> patch(_GeoCylinderOpen<double>(axis, radius));
            // The walk that selects the patch sums the surface fit's first plane and gathers its points.
            // The fits walk the patch alone, so the walk writes no other point. The first walk reads
            // the whole scan: it cuts it into runs and notes whether a point outside the patch is set
            // aside, to be selected again after the fits. Later walks visit only the runs near the axis.
            patchStep_.emplace(kSelected, _planeFitThresholdOrSystem(planeThreshold_.getValue()));
            patch_.clear();
            inside = 0;
            auto label = [&](_FeatScanPoint<double>& point) {
                if (_labelPoint(point, patch, false, 1, kSelected, kAside, true)) {
                    ++inside;
                    patchStep_->take(point);
                    patch_.add(&point);
                } else {
                    outsideAside_ = outsideAside_ || (point.level >= 1 && point.level != kSelected);
                }
            };
            if (runs_.built())
                runs_.forEachPointNear(axis, radius, label);
            else
                runs_.build(set_, label);
            radius *= 1.2;
        } while (inside < kPatchPoints || (onOneScanLine() && radius <= 2.0 * lineSpacing_));
    }

    // Points of one scan line lie on a line, about which the plane through them is free to turn: where
    // the lines lie farther apart than the patch is wide, the patch grows on until it reaches a second
    // line (a patch of twice the line spacing does), its points then lying half a line spacing and more
    // off the line through them.
    bool onOneScanLine() const {
        _MomentSums sums;
        _forEachFitPoint(patch_.set(), [&](const _FeatScanPoint<double>& point) {
            const MathVector p = point.getPoint().getCoordinates();
            sums.add(p.x, p.y, p.z);
        });
        _GeoLine<double> line;
        try {
            line = _fitLineToMoments(sums, MathVector(0.0, 0.0, 0.0));
        } catch (const EFeatLineFitFailed&) {
            return true;
        }
        double farthest = 0.0;
        _forEachFitPoint(patch_.set(), [&](const _FeatScanPoint<double>& point) {
            farthest = std::max(farthest, _distance(point.getPoint(), _project(point.getPoint(), line)));
        });
        return !(farthest > 0.5 * lineSpacing_);
    }

    _ScanSet<double>& set_;
    const _ScanSurface<double>& first_;
    const EdgeNominal& nominal_;
    const bool singleLine_;
    const double convergeTolerance_ = FeatAlgorithmParameters::instance()->getEdgeCenterConvergeTol();
    const double patchRadius_ = FeatAlgorithmParameters::instance()->getEdgeRefPatchRadius();
    const double backup_ = FeatAlgorithmParameters::instance()->getEdgeRefPatchBackupDistance();
    const FeatLocalLineFitThreshold lineThreshold_;
    const FeatLocalPlaneFitThreshold planeThreshold_;
    double lineSpacing_ = 0.0;
    SearchSide side_;
    _GeoPlane<double> surface_;
    MathVector firstNormal_;
    _GeoLine<double> edgeLine_;
    _GeoPoint<double> edgePoint_;
    _GeoPoint<double> previous_;
    MathVector across_{0.0, 0.0, 0.0};
    std::vector<_GeoPoint<double>> published_;
    std::vector<double> distances_;
    std::vector<double> heights_;
    std::vector<double> depthsBeyond_; // of the last walk's lines that dropped
    std::size_t linesWalked_ = 0;
    std::optional<_PlaneStepSums> patchStep_;
    _FitPointView patch_;                         // the reference patch, in walk order
    _FitPointRuns runs_;                          // the scan in runs, cut on the first patch walk
    std::optional<_GeoPlaneBoxVol<double>> band_; // a nominal edge run's search band
    bool outsideAside_ = false; // a point outside the first patch, of level 1 or more, is not selected
    MathStat<double> surfaceStatistics_;
    MathStat<double> edgeLineStatistics_;
    MathStat<double> scanLineStatistics_;
};

} // namespace

template <class T> std::unique_ptr<_FeatCommon<T>> _FeatEdge<T>::extract(const _ScanSet<T>& scanSet) {
    const int maxIterations = FeatAlgorithmParameters::instance()->getMaxEdgeFitIterations();
    const bool fixtureRun = this->key_ == FeatKey::FixtureEdge || this->key_ == FeatKey::EdgeRefPair;
    const auto* fixture = dynamic_cast<const _FeatFixtureEdge<T>*>(this);
    const EdgeNominal nominal{this->searchRadius_ > 0,
                              fixtureRun,
                              fixture != nullptr ? fixture->getSearchDirection() : 0u,
                              this->location_,
                              this->orientation_,
                              direction_,
                              this->searchRadius_,
                              edgeLocation_ == 1,
                              edgeProjection_ != 0,
                              extrusion_ > kLeastDropHeight ? extrusion_ : kLeastDropHeight};
    return _runExtraction(_makeExtractionScratch(scanSet), [&](FeatScratch<_ScanSet<T>>& scratch) {
        _ScanSet<T>& set = scratch.get();
        if (nominal.nominalMode && !acrossEdge(nominal))
            throw EFeatDegenerateDirectionVector(kDirectionAlongOrientation);
        if (set.surfaces.empty() || set.surfaces.front()->size() == 0)
            throw EFeatFeatureNotFound(kEmptyScanLine);
        EdgeFit fit(set, nominal);
        fit.measureLineSpacing();
        fit.chooseSearchSide();
        fit.fitFirstSurface();
        for (int iteration = 0;; ++iteration) {
            if (iteration >= maxIterations)
                throw EFeatFeatureNotFound("Edge-fit: Unable to extract feature within max. iterations");
            if (fit.refine(iteration))
                break;
        }
        // A nominal's cut places the edge point anywhere along the edge line, however far beyond the data.
        if (!_withinScanExtent(set, fit.edgePoint()))
            throw EFeatFeatureNotFound(kOutsideScanData);
        for (const _GeoPoint<double>& point : fit.published())
            this->intermediateResult_.add(new _GeoPoint<double>(point));
        fit.finish();
        scratch.release();
        std::unique_ptr<_FeatEdge<T>> result;
        if (fixtureRun)
            result = _newResultRecord<_FeatFixtureEdge<T>>(fit.edgePoint(), fit.surface().getNormal(),
                                                           fit.across());
        else
            result = _newResultRecord<_FeatEdge<T>>(fit.edgePoint(), fit.surface().getNormal(), fit.across());
        if (fit.singleLine()) {
            result->setAxisStatistics(0, fit.scanLineStatistics());
        } else {
            result->setAxisStatistics(0, fit.surfaceStatistics());
            result->setAxisStatistics(1, fit.edgeLineStatistics());
        }
        _GeoPlane<double> surface = fit.surface();
        if (nominal.projectOnMeanHeight)
            surface.setPoint(
                _project(surface.getPoint(), _GeoPlane<double>(fit.edgePoint(), surface.getNormal())));
        this->transformResultsInto(*result, surface, surface.getPoint());
        return std::unique_ptr<_FeatCommon<T>>(std::move(result));
    });
}

template <class T> bool _FeatEdge<T>::isOnFeature(const _GeoPoint<T>& point) const {
    const _GeoPlane<T> surface(this->location_, this->orientation_);
    const _GeoLine<T> edge(this->location_, this->orientation_.cross(direction_));
    const _GeoPoint<T> onSurface = _project(point, surface);
    return _distance(onSurface, _project(onSurface, edge)) < FeatLocalLineFitThreshold().getValue();
}

template std::unique_ptr<_FeatCommon<double>> _FeatEdge<double>::extract(const _ScanSet<double>&);
template bool _FeatEdge<double>::isOnFeature(const _GeoPoint<double>&) const;

} // namespace ZELM
