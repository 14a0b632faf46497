// S-type corner extraction: robust planes through the head and the tail of every scan line as the outer
// faces, the straightest window of each line's stretch between them as the middle face, the three faces
// refitted apart (each without the points nearer another), and the corner where the middle face meets the
// start face (or, on a nominal, the face on the nominal's side).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/geo_functions.h"
#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/geo_plane_box_vol.h"
#include "core/math_stat.h"
#include "core/math_vector.h"
#include "core/scan_set.h"
#include "errors/rv_exception.h"
#include "feature/feat_extraction.h"
#include "feature/feat_result_record.h"
#include "feature/feat_s_type_corner.h"
#include "feature/plane_offset.h"
#include "feature/s_type_band_labelling.h"
#include "feature/s_type_corner_line.h"
#include "feature/s_type_face_noise_fit.h"
#include "feature/s_type_fillet_reach.h"
#include "feature/s_type_line_end_face.h"
#include "feature/s_type_outer_faces.h"
#include "feature/s_type_profile_check.h"
#include "feature/straightest_window.h"
#include "feature/within_scan_extent.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_view.h"
#include "fit/fit_point_walk.h"
#include "fit/line_fit.h"
#include "fit/line_point_statistics.h"
#include "fit/line_spacing.h"
#include "fit/plane_fit.h"
#include "fit/robust_plane_fit.h"

namespace ZELM {

namespace {

constexpr int kSelected = _kSTypeSelected;
constexpr int kAside = _kSTypeAside;
// Rounds of refitting the faces apart: a face that starts a few degrees off needs more than one.
constexpr int kApartPasses = 3;
// Each round sets aside more of a rounded corner's points, which moves the corner line and the reach
// about it: a wide fillet takes a few more rounds to settle.
constexpr int kMostApartPasses = 10;
constexpr char kFaceNotFitted[] = "STypeCorner-fit: Unable to fit a face to its points";
constexpr char kNoBoundingPlanes[] =
    "STypeCorner-fit: Unable to extract bounding plane(s) from empty scan line(s)";

double signedOffset(const MathVector& p, const _GeoPlane<double>& plane) {
    return plane.getNormal().dot(p) - plane.getNormal().dot(_vectorOf(plane.getPoint()));
}

double distanceFromPlane(const _GeoPoint<double>& p, const _GeoPlane<double>& plane) {
    return _distance(p, _project(p, plane));
}

// The plane across the scan plane through a line of that scan plane.
_GeoPlane<double> planeAcrossScanPlane(const _GeoLine<double>& line, const _GeoPlane<double>& scanPlane) {
    return _GeoPlane<double>(line.getPoint(), scanPlane.getNormal().cross(line.getDirection()));
}

// The state of one S-type corner extraction between its steps.
class STypeCornerFit {
public:
    STypeCornerFit(_ScanSet<double>& set, bool singleLine)
        : set_(set), first_(*set.surfaces.front()), singleLine_(singleLine) {}

    void fitLinePlanes() {
        const _ScanFrame<double>* head = first_.at(0);
        const _ScanFrame<double>* tail = first_.at(first_.size() - 1);
        if (!head->hasScanLine() || !tail->hasScanLine())
            throw EFeatFeatureNotFound(kNoBoundingPlanes);
        // A line whose plane cannot be solved would leave the default plane z = 0 in its place.
        const auto threshold = static_cast<float>(planeThreshold_);
        if (_fitPlane(*head->getScanLine(), kSelected, threshold, lineA_) != 0 ||
            _fitPlane(*tail->getScanLine(), kSelected, threshold, lineB_) != 0)
            throw EFeatFeatureNotFound(kNoBoundingPlanes);
    }

    void fitOuterFaces() {
        meanPoints_ = _meanPointsPerLine(first_, kSelected);
        if (singleLine_) {
            const std::vector<_ScanPoint<double>*>& points = _points(firstLine());
            _GeoLine<double> l1;
            _GeoLine<double> l2;
            _fitLine(points.begin(), points.begin() + meanPoints_ / 4, kSelected, l1);
            _fitLine(points.begin() + 3 * meanPoints_ / 4, points.end(), kSelected, l2);
            face1_ = planeAcrossScanPlane(l1, lineA_);
            face2_ = planeAcrossScanPlane(l2, lineA_);
        } else {
            reserveViews();
            if (_gatherOuterFaces(first_, kSelected, meanPoints_, lineA_.getNormal(), outer1_, outer2_)) {
                robustFaceOfView(outer1_, face1_);
                robustFaceOfView(outer2_, face2_);
                gatheredNoise1_ = _faceNoise(outer1_.set(), face1_);
                gatheredNoise2_ = _faceNoise(outer2_.set(), face2_);
            } else {
                const unsigned k = static_cast<unsigned>(meanPoints_ * 0.3333333333333333);
                _robustFaceAtLineEnds(first_, k, 0, planeThreshold_, lineEnds_, face1_);
                _robustFaceAtLineEnds(first_, k, 1, planeThreshold_, lineEnds_, face2_);
            }
        }
        alignOuterNormals();
        // The bands keep the middle third of the step clear: on a step shallower than four plane thresholds
        // two bands of twice the threshold would take in the whole middle face, and strays would be all
        // that is left to find it from. Faces gathered from straight pieces of the lines are the faces'
        // own, and their bands keep to their noise: a band of twice the threshold about an outer face
        // narrower than it reaches along a shallow middle face further than the face is wide, and the
        // refit tilts onto the middle face.
        const double h = std::min(2.0 * planeThreshold_, separation() * 0.3333333333333333);
        const _GeoPlaneBoxVol<double> band1(face1_, std::min(h, _faceNoiseBand(face1_, gatheredNoise1_)));
        const _GeoPlaneBoxVol<double> band2(face2_, std::min(h, _faceNoiseBand(face2_, gatheredNoise2_)));
        if (singleLine_) {
            _labelBand(set_, band1, false, 1);
            face1_ = planeThroughLine();
            _labelBand(set_, band2, false, 1);
            face2_ = planeThroughLine();
            // Candidates of the middle face: the points outside both bands of before the refits.
            _labelBand(set_, band1, true, 1);
            _labelBand(set_, band2, true, kSelected);
        } else {
            refitInBands(band1, band2);
        }
        // The refits solve their normals afresh; the stretch search needs them on one side again.
        alignOuterNormals();
        clearance_ = separation() * 0.3333333333333333;
    }

    // The mean distance between the outer faces.
    double separation() const {
        return (distanceFromPlane(face1_.getPoint(), face2_) + distanceFromPlane(face2_.getPoint(), face1_)) *
               0.5;
    }

    // Every scan line keeps the points near the straightest window of its stretch between the faces; a
    // line without a window gives its runs across the step. The middle face's fit walks the selected
    // points of every line alone, gathered as the line's selection labels them.
    void selectMiddleStretches() {
        middleSelection_.clear();
        middleView_.clear();
        middleFirstStep_ = _PlaneStepSums(kSelected, _planeFitThresholdOrSystem(0.0));
        _forEachScanLine(first_, [&](const _ScanLine<double>& line) {
            if (!selectMiddleStretch(line))
                gatherRunsAcross(_points(line));
        });
        for (std::size_t s = 1; s < set_.surfaces.size(); ++s)
            _forEachScanLine(*set_.surfaces[s],
                             [&](const _ScanLine<double>& line) { gatherMiddleCandidates(line); });
    }

    void fitMiddleFace() {
        refitMiddle();
        refitFacesApart();
        _requireFacesHoldTheScan(set_, face1_, face2_, middle_, lineThreshold_);
        corner1_ = _sTypeCornerLine(face1_, middle_, lineA_, lineB_);
        corner2_ = _sTypeCornerLine(face2_, middle_, lineA_, lineB_);
        // A single line's faces are lines through all their points, not fitted within the noise.
        if (!singleLine_) {
            measureFillets();
            _requireMiddleHoldsStep(set_, {face1_, face2_, middle_, fillet1_, fillet2_},
                                    2.0 * planeThreshold_);
            requireOrientationSet();
        }
        orientation1_ = _sTypeCornerOrientation(face1_, middle_, corner1_);
        orientation2_ = _sTypeCornerOrientation(face2_, middle_, corner2_);
    }

    const _GeoLine<double>& corner(bool second) const { return second ? corner2_ : corner1_; }
    const MathVector& orientation(bool second) const { return second ? orientation2_ : orientation1_; }
    const MathStat<double>& statistics1() const { return statistics1_; }
    const MathStat<double>& statistics2() const { return statistics2_; }
    const MathStat<double>& statisticsMiddle() const { return statisticsMiddle_; }

private:
    const _ScanLine<double>& firstLine() const { return *first_.at(0)->getScanLine(); }

    _GeoLine<double> lineThroughAll() const {
        _GeoLine<double> line;
        return _fitLine(_points(firstLine()).begin(), _points(firstLine()).end(), kSelected, line);
    }

    // Room for every point in each view up front: growing them would copy the pointers and touch fresh
    // pages again and again, which costs more than the walks over them.
    void reserveViews() {
        const std::size_t points = _fitPointCount(set_);
        for (_FitPointView* view : {&lineEnds_, &outer1_, &outer2_, &middleView_, &middleSelection_})
            view->reserve(points);
    }

    // The plane of a view's points, fitted robustly; the fit's outliers are candidates again after it.
    void robustFaceOfView(_FitPointView& view, _GeoPlane<double>& face) {
        MathStat<double> statistics;
        _robustFitPlane(view.set(), face, statistics, kSelected, planeThreshold_, nullptr,
                        _OutlierLevels::Leave);
        _setLevel(view, kSelected);
    }

    // Each outer face refitted to the points in its band, and the points outside both bands selected as
    // the candidates of the middle face, in one walk: both bands are known before either refit. The walk
    // gathers each band's points, which its fit walks alone, and sums the first fit's first plane; the
    // second band's first plane is summed after the first fit, which may have left residuals on points of
    // both bands. A band's points end set aside, as a candidate lies outside both bands.
    void refitInBands(const _GeoPlaneBoxVol<double>& band1, const _GeoPlaneBoxVol<double>& band2) {
        const _BandTest in1(band1);
        const _BandTest in2(band2);
        _PlaneStepSums firstStep(kSelected, _planeFitThresholdOrSystem(planeThreshold_));
        outer1_.clear();
        outer2_.clear();
        _forEachFitPoint(set_, [&](_FeatScanPoint<double>& point) {
            if (point.level < 1)
                return;
            const MathVector& p = _coordinates(point);
            const bool inside1 = in1.contains(p);
            const bool inside2 = in2.contains(p);
            _relabel(point, inside1 || !inside2 ? kSelected : kAside);
            if (inside1) {
                outer1_.add(&point);
                firstStep.take(point);
            }
            if (inside2)
                outer2_.add(&point);
        });
        _robustFitPlane(outer1_.set(), face1_, statistics1_, kSelected, planeThreshold_, &firstStep,
                        _OutlierLevels::Leave);
        _setLevel(outer1_, kAside);
        refitSecondBand(face2_, statistics2_, _OutlierLevels::Leave);
        _setLevel(outer2_, kAside);
    }

    // The second face refitted to the points gathered in outer2_, summing its first plane as it selects
    // them.
    void refitSecondBand(_GeoPlane<double>& face, MathStat<double>& statistics, _OutlierLevels outliers) {
        _PlaneStepSums firstStep(kSelected, _planeFitThresholdOrSystem(planeThreshold_));
        _forEachFitPoint(outer2_.set(), [&](_FeatScanPoint<double>& point) {
            _relabel(point, kSelected);
            firstStep.take(point);
        });
        _robustFitPlane(outer2_.set(), face, statistics, kSelected, planeThreshold_, &firstStep, outliers);
    }

    _GeoPlane<double> planeThroughLine() const { return planeAcrossScanPlane(lineThroughAll(), lineA_); }

    void alignOuterNormals() {
        if (face1_.getNormal().dot(face2_.getNormal()) < 0.0)
            face2_.setNormal(-face2_.getNormal());
    }

    bool between(const MathVector& p) const {
        return signedOffset(p, face1_) * signedOffset(p, face2_) < 0.0;
    }

    bool startsStretch(const _FeatScanPoint<double>& point, const _GeoPlane<double>& face) const {
        return between(_coordinates(point)) && point.level >= kSelected &&
               distanceFromPlane(point.getPoint(), face) > clearance_;
    }

    // Whether the line got a window: its selected points are then gathered as they are labelled, and
    // a line without one keeps its levels.
    bool selectMiddleStretch(const _ScanLine<double>& line) {
        const std::vector<_ScanPoint<double>*>& points = _points(line);
        const std::size_t n = points.size();
        if (n < 2)
            return false;
        std::size_t a = n - 1;
        for (std::size_t i = n / 10; i < n; ++i) {
            if (startsStretch(_fitPoint(points[i]), face1_)) {
                a = i;
                break;
            }
        }
        std::size_t b = 0;
        for (std::size_t i = n - 1; i >= 1; --i) {
            if (startsStretch(_fitPoint(points[i]), face2_)) {
                b = i;
                break;
            }
        }
        // No window fits into a stretch of 3 points or fewer.
        if (a >= b || b - a <= 3)
            return false;
        const std::size_t z = std::max<std::size_t>((b - a) / 6, 3);
        // A stretch that starts at a stray point off a face runs over that face, whose points were set
        // aside: windows there hold no line and are passed over, and a line without any window is too.
        _GeoLine<double> best;
        if (!_findStraightestWindow(line, a, b, z, kSelected, lineThreshold_, best))
            return false;
        for (_ScanPoint<double>* p : points) {
            _FeatScanPoint<double>& point = _fitPoint(p);
            const bool near = _distance(point.getPoint(), _project(point.getPoint(), best)) <= lineThreshold_;
            _relabel(point, near ? kSelected : kAside);
            if (near)
                gatherMiddleCandidate(point);
        }
        return true;
    }

    // Each face refitted without the points that lie nearer to another of the three faces. The bands
    // about the outer faces reach down the middle face near each corner (a millimetre at twice the plane
    // threshold), and the middle stretch's tolerance takes in outer points near the corners; either
    // leans a face and moves the corner line by up to a quarter millimetre. Outer faces and the middle
    // face (from its own selection) in turn, then the outer faces against the last middle face.
    void refitFacesApart() {
        if (!singleLine_) {
            refitFacesApartInViews();
            return;
        }
        std::vector<char> middleSelection;
        _forEachFitPoint(set_, [&](const _FeatScanPoint<double>& point) {
            middleSelection.push_back(point.level >= kSelected ? 1 : 0);
        });
        for (int pass = 0; pass < kApartPasses; ++pass) {
            refitOuterApartOnLine(face1_);
            refitOuterApartOnLine(face2_);
            refitMiddleApartOnLine(middleSelection);
        }
        refitOuterApartOnLine(face1_);
        refitOuterApartOnLine(face2_);
        alignOuterNormals();
    }

    // refitFacesApart with each fit walking its own points. The outer faces' bands are gathered on one
    // walk: the second band, and which of its points lie nearer the middle face, do not depend on the
    // first refit. The middle face's points are its own selection. Only the points a fit takes are
    // written: the labellings read no other level than whether a point is at level 1 or above, which every
    // point is by now (the stretch search sets every level of a line it fits a window in, and no level of
    // another line).
    void refitFacesApartInViews() {
        for (int pass = 0; pass < kApartPasses || (pass < kMostApartPasses && !filletsSettled()); ++pass) {
            refitOuterFacesApart(_OutlierLevels::Leave);
            refitMiddleApartInView();
            measureFillets();
        }
        refitOuterFacesApart(_OutlierLevels::Restore);
        alignOuterNormals();
    }

    void refitOuterFacesApart(_OutlierLevels secondOutliers) {
        const double h = 2.0 * planeThreshold_;
        const _BandTest in1(_GeoPlaneBoxVol<double>(face1_, h));
        const _BandTest in2(_GeoPlaneBoxVol<double>(face2_, h));
        const _PlaneOffset offset1(face1_);
        const _PlaneOffset offset2(face2_);
        const _PlaneOffset offsetMiddle(middle_);
        _PlaneStepSums firstStep(kSelected, _planeFitThresholdOrSystem(planeThreshold_));
        outer1_.clear();
        outer2_.clear();
        _forEachFitPoint(set_, [&](_FeatScanPoint<double>& point) {
            if (point.level < 1)
                return;
            const MathVector& p = _coordinates(point);
            if (inFillet(p))
                return;
            if (in1.contains(p) && !(std::abs(offsetMiddle.of(p)) < std::abs(offset1.of(p)))) {
                _relabel(point, kSelected);
                outer1_.add(&point);
                firstStep.take(point);
            }
            if (in2.contains(p) && !(std::abs(offsetMiddle.of(p)) < std::abs(offset2.of(p))))
                outer2_.add(&point);
        });
        _robustFitPlane(outer1_.set(), face1_, statistics1_, kSelected, planeThreshold_, &firstStep,
                        _OutlierLevels::Leave);
        _fitFaceWithinNoise(outer1_, face1_, statistics1_);
        refitSecondBand(face2_, statistics2_, secondOutliers);
        _fitFaceWithinNoise(outer2_, face2_, statistics2_);
    }

    // The reach of each rounded corner about the corner lines of the faces as they now stand; its points
    // take part in no face's fit.
    void measureFillets() {
        previousReach1_ = fillet1_.reach;
        previousReach2_ = fillet2_.reach;
        fillet1_ = _filletZone(set_, face1_, middle_, _kSTypeLeastFaceAngleSine);
        fillet2_ = _filletZone(set_, face2_, middle_, _kSTypeLeastFaceAngleSine);
    }

    // Each face's tilt about its corner line, from the points its last fit kept and the noise of all the
    // points it was fitted to.
    void requireOrientationSet() const {
        const double outer =
            std::max(_tiltUncertainty(outer1_.set(), kSelected, face1_, corner1_.getDirection(),
                                      _faceNoise(outer1_.set(), face1_)),
                     _tiltUncertainty(outer2_.set(), kSelected, face2_, corner2_.getDirection(),
                                      _faceNoise(outer2_.set(), face2_)));
        const double middle = _tiltUncertainty(middleView_.set(), kSelected, middle_, corner1_.getDirection(),
                                               _faceNoise(middleView_.set(), middle_));
        _requireOrientationSet(outer, middle);
    }

    // Whether the last round moved neither reach by more than a hundredth of it.
    bool filletsSettled() const {
        return std::abs(fillet1_.reach - previousReach1_) <= 0.01 * fillet1_.reach &&
               std::abs(fillet2_.reach - previousReach2_) <= 0.01 * fillet2_.reach;
    }

    bool inFillet(const MathVector& p) const { return fillet1_.contains(p) || fillet2_.contains(p); }

    void refitMiddleApartInView() {
        const _PlaneOffset offset1(face1_);
        const _PlaneOffset offset2(face2_);
        const _PlaneOffset offsetMiddle(middle_);
        _PlaneStepSums firstStep(kSelected, _planeFitThresholdOrSystem(0.0));
        middleView_.clear();
        _forEachFitPoint(middleSelection_.set(), [&](_FeatScanPoint<double>& point) {
            const MathVector& p = _coordinates(point);
            const double own = std::abs(offsetMiddle.of(p));
            const bool nearerOuter =
                std::abs(offset1.of(p)) < own || std::abs(offset2.of(p)) < own || inFillet(p);
            _relabel(point, nearerOuter ? kAside : kSelected);
            firstStep.take(point);
            if (!nearerOuter)
                middleView_.add(&point);
        });
        _robustFitPlane(middleView_.set(), middle_, statisticsMiddle_, kSelected, 0.0, &firstStep,
                        _OutlierLevels::Leave);
        _fitFaceWithinNoise(middleView_, middle_, statisticsMiddle_);
    }

    // A selected point joins the middle face's selection, and the fit's first plane.
    void gatherMiddleCandidate(_FeatScanPoint<double>& point) {
        middleSelection_.add(&point);
        middleView_.add(&point);
        middleFirstStep_.take(point);
    }

    // A candidate left outside both outer faces is a stray: the middle face runs between them.
    bool isCandidate(const _FeatScanPoint<double>& point) const {
        return point.level >= kSelected && between(_coordinates(point));
    }

    bool nearerStart(_ScanPoint<double>* point) const {
        const MathVector& p = _coordinates(_fitPoint(point));
        return std::abs(signedOffset(p, face1_)) < std::abs(signedOffset(p, face2_));
    }

    void gatherMiddleCandidates(const _ScanLine<double>& line) {
        _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) {
            if (isCandidate(point))
                gatherMiddleCandidate(point);
        });
    }

    // A line without a window (a steep or narrow middle face seen with coarse points leaves too short a
    // stretch) gives the runs of consecutive candidates that lead from the start face to the end face:
    // the point before the run lies nearer the start face and the point after it nearer the end face (a
    // line's end stands for either). A run with the same face on both sides is a stray off that face, and
    // its distance along the face from the step would lean the middle face, whose own points span no
    // more than the step.
    void gatherRunsAcross(const std::vector<_ScanPoint<double>*>& points) {
        const std::size_t n = points.size();
        for (std::size_t i = 0; i < n;) {
            if (!isCandidate(_fitPoint(points[i]))) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < n && isCandidate(_fitPoint(points[j])))
                ++j;
            if ((i == 0 || nearerStart(points[i - 1])) && (j == n || !nearerStart(points[j])))
                for (std::size_t k = i; k < j; ++k)
                    gatherMiddleCandidate(_fitPoint(points[k]));
            i = j;
        }
    }

    // On a single line each face is the line through its points taken across the scan plane; the line
    // fit reads the levels of the whole line.
    void refitOuterApartOnLine(_GeoPlane<double>& face) {
        _labelBand(set_, _GeoPlaneBoxVol<double>(face, 2.0 * planeThreshold_), false, 1);
        setAsideNearer(face, {&middle_});
        face = planeThroughLine();
    }

    void refitMiddleApartOnLine(const std::vector<char>& middleSelection) {
        std::size_t k = 0;
        _forEachFitPoint(set_, [&](_FeatScanPoint<double>& point) {
            point.level = middleSelection[k++] != 0 ? kSelected : kAside;
        });
        setAsideNearer(middle_, {&face1_, &face2_});
        middle_ = planeThroughLine();
    }

    // The points the fit sets aside are selected again: the selection is the middle face's own in the
    // refits apart.
    void refitMiddle() {
        if (singleLine_)
            middle_ = planeThroughLine();
        else
            _robustFitPlane(middleView_.set(), middle_, statisticsMiddle_, kSelected, 0.0, &middleFirstStep_);
    }

    // Selected points nearer to one of the other faces than to `face` are set aside.
    void setAsideNearer(const _GeoPlane<double>& face,
                        std::initializer_list<const _GeoPlane<double>*> others) {
        _forEachFitPoint(set_, [&](_FeatScanPoint<double>& point) { setAsideIfNearer(point, face, others); });
    }

    static void setAsideIfNearer(_FeatScanPoint<double>& point, const _GeoPlane<double>& face,
                                 std::initializer_list<const _GeoPlane<double>*> others) {
        if (point.level < kSelected)
            return;
        const MathVector& p = _coordinates(point);
        const double own = std::abs(signedOffset(p, face));
        for (const _GeoPlane<double>* other : others)
            if (std::abs(signedOffset(p, *other)) < own) {
                point.level = kAside;
                return;
            }
    }

    _ScanSet<double>& set_;
    const _ScanSurface<double>& first_;
    const bool singleLine_;
    const double planeThreshold_ = FeatLocalPlaneFitThreshold().getValue();
    const double lineThreshold_ = FeatLocalLineFitThreshold().getValue();
    int meanPoints_ = 0;
    // Noise of the outer faces gathered from straight pieces of the lines; infinite when taken otherwise.
    double gatheredNoise1_ = INFINITY;
    double gatheredNoise2_ = INFINITY;
    double clearance_ = 0.0;
    _GeoPlane<double> lineA_;
    _GeoPlane<double> lineB_;
    _GeoPlane<double> face1_;
    _GeoPlane<double> face2_;
    _GeoPlane<double> middle_;
    _STypeFilletZone fillet1_;
    _STypeFilletZone fillet2_;
    double previousReach1_ = 0.0;
    double previousReach2_ = 0.0;
    _GeoLine<double> corner1_;
    _GeoLine<double> corner2_;
    MathVector orientation1_;
    MathVector orientation2_;
    MathStat<double> statistics1_;
    MathStat<double> statistics2_;
    MathStat<double> statisticsMiddle_;
    // The points each fit walks, in scan order.
    _FitPointView lineEnds_;
    _FitPointView outer1_;
    _FitPointView outer2_;
    _FitPointView middleView_;
    _PlaneStepSums middleFirstStep_{kSelected, 0.0};
    _FitPointView middleSelection_;
};

// The three faces. Faces taken from the wrong points (a wide middle face leaning the outer faces'
// windows) can leave a refit no point to settle on: a fit's own failure is the kind's refusal.
void fitFaces(STypeCornerFit& fit) {
    try {
        fit.fitOuterFaces();
        fit.selectMiddleStretches();
        fit.fitMiddleFace();
    } catch (const EFeatExceededFitThreshold&) {
        throw EFeatFeatureNotFound(kFaceNotFitted);
    } catch (const EFeatPlaneFitInsufficientData&) {
        throw EFeatFeatureNotFound(kFaceNotFitted);
    }
}

} // namespace

template <class T> std::unique_ptr<_FeatCommon<T>> _FeatSTypeCorner<T>::extract(const _ScanSet<T>& scanSet) {
    const bool nominalMode = this->searchRadius_ > 0;
    return _runExtraction(_makeExtractionScratch(scanSet), [&](FeatScratch<_ScanSet<T>>& scratch) {
        _ScanSet<T>& set = scratch.get();
        // Without a surface or a frame there is no line to take a bounding plane from.
        if (set.surfaces.empty() || set.surfaces.front()->size() == 0)
            throw EFeatFeatureNotFound(kNoBoundingPlanes);
        const bool singleLine = set.surfaces.front()->size() == 1;
        if (!singleLine && _computeLineSpacing(set) < 0.0)
            throw EFeatInsufficientData("STypeCorner-fit: Not enough data to compute line spacing.");
        STypeCornerFit fit(set, singleLine);
        fit.fitLinePlanes();
        const MathVector nominalDirection = this->getDirection();
        if (nominalMode) {
            const _GeoPlaneBoxVol<double> slice(_GeoPlane<double>(this->location_, nominalDirection),
                                                this->searchRadius_);
            _labelBand(set, slice, false, 1);
        }
        fitFaces(fit);
        const bool second = nominalMode && fit.orientation(false).dot(this->orientation_) < 0.0;
        _GeoLine<double> corner = fit.corner(second);
        if (!_withinScanExtent(set, corner.getPoint()))
            throw EFeatFeatureNotFound("STypeCorner-fit: The corner line found lies outside the scan data");
        if (nominalMode && corner.getDirection().dot(nominalDirection) < 0.0)
            corner.setDirection(-corner.getDirection());
        scratch.release();
        auto result = _newResultRecord<_FeatSTypeCorner<T>>(corner.getPoint(), fit.orientation(second),
                                                            corner.getDirection());
        if (!singleLine) {
            result->setAxisStatistics(0, second ? fit.statisticsMiddle() : fit.statistics1());
            result->setAxisStatistics(1, second ? fit.statistics2() : fit.statisticsMiddle());
        }
        return std::unique_ptr<_FeatCommon<T>>(std::move(result));
    });
}

template std::unique_ptr<_FeatCommon<double>> _FeatSTypeCorner<double>::extract(const _ScanSet<double>&);

} // namespace ZELM
