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
#include "feature/straightest_window.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/line_fit.h"
#include "fit/line_point_statistics.h"
#include "fit/line_spacing.h"
#include "fit/plane_fit.h"
#include "fit/robust_plane_fit.h"

namespace ZELM {

namespace {

constexpr int kSelected = 100;
constexpr int kAside = 1;
// Rounds of refitting the faces apart: a face that starts a few degrees off needs more than one.
constexpr int kApartPasses = 3;
constexpr int kLineEndCandidate = 50; // selected, while the points at the lines' ends are fitted
// Faces closer to parallel than this (the sine of their angle) meet, if at all, far beyond the data;
// a line from them would be noise.
constexpr double kLeastFaceAngleSine = 1e-3;
// Share of the points within the line threshold of one of the three faces found, below which they are
// not the faces of the scan. Right results leave only the outliers off (over 99.7% on at 0.2%
// outliers); faces taken from line ends beyond the step left some 60% on.
constexpr double kLeastShareOnFaces = 0.75;
constexpr char kNoBoundingPlanes[] =
    "STypeCorner-fit: Unable to extract bounding plane(s) from empty scan line(s)";

// The band test of the plane box volume spelled out with the same operations, so the same labels: the
// labelling passes over every point a dozen times per extraction, and a call through the volume per point
// costs more than the test itself. Every point then goes to `then`.
template <class Then>
void labelBand(const _ScanSet<double>& set, const _GeoPlaneBoxVol<double>& band, bool outsideTest,
               int minLevel, Then&& then) {
    const MathVector& p0 = band.getPlane().getPoint().getCoordinates();
    const MathVector& n = band.getPlane().getNormal();
    const double h = band.getBandSize();
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        if (point.level >= minLevel) {
            const MathVector& p = _coordinates(point);
            bool inside = false;
            if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
                const MathVector foot = p - (p - p0).dot(n) * n;
                inside = !((p - foot).length() > h);
            }
            point.level = inside != outsideTest ? kSelected : kAside;
        }
        then(point);
    });
}

void labelBand(const _ScanSet<double>& set, const _GeoPlaneBoxVol<double>& band, bool outsideTest,
               int minLevel) {
    labelBand(set, band, outsideTest, minLevel, [](const _FeatScanPoint<double>&) {});
}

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

// The corner orientation: both normals turned outward, away from the two faces, and averaged.
MathVector cornerOrientation(const _GeoPlane<double>& outer, const _GeoPlane<double>& middle,
                             const _GeoLine<double>& corner) {
    const MathVector u = _normalizedCopy(outer.getPoint() - corner.getPoint());
    const MathVector v = _normalizedCopy(middle.getPoint() - corner.getPoint());
    const MathVector r = _normalizedCopy(-(u + v));
    MathVector q1 = outer.getNormal();
    if (r.dot(q1) < 0.0)
        q1 = -q1;
    MathVector qm = middle.getNormal();
    if (r.dot(qm) < 0.0)
        qm = -qm;
    return _normalizedCopy(q1 + qm);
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
            const unsigned k = static_cast<unsigned>(meanPoints_ * 0.3333333333333333);
            robustFaceAtLineEnds(k, 0, face1_);
            robustFaceAtLineEnds(k, 1, face2_);
        }
        alignOuterNormals();
        const double h = 2.0 * planeThreshold_;
        const _GeoPlaneBoxVol<double> band1(face1_, h);
        refitInBand(band1, face1_, statistics1_);
        const _GeoPlaneBoxVol<double> band2(face2_, h);
        refitInBand(band2, face2_, statistics2_);
        // The refits solve their normals afresh; the stretch search needs them on one side again.
        alignOuterNormals();
        // Candidates of the middle face: the points outside both bands of before the refits.
        labelBand(set_, band1, true, 1);
        labelBand(set_, band2, true, kSelected);
        clearance_ =
            (distanceFromPlane(face1_.getPoint(), face2_) + distanceFromPlane(face2_.getPoint(), face1_)) *
            0.5 * 0.3333333333333333;
    }

    // Every scan line keeps the points near the straightest window of its stretch between the faces.
    void selectMiddleStretches() {
        _forEachScanLine(first_, [&](const _ScanLine<double>& line) { selectMiddleStretch(line); });
    }

    void fitMiddleFace() {
        refitMiddle();
        refitFacesApart();
        requireFacesFitTheScan();
        corner1_ = cornerLine(face1_);
        corner2_ = cornerLine(face2_);
        orientation1_ = cornerOrientation(face1_, middle_, corner1_);
        orientation2_ = cornerOrientation(face2_, middle_, corner2_);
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

    // The plane of the first (end 0) or last (end 1) k + 1 selected points of every line, fitted
    // robustly: lines at an angle to the step start or end beyond it near the scan's corners, and a plain
    // fit through those points leans so far that the band about it misses the face.
    void robustFaceAtLineEnds(unsigned k, int end, _GeoPlane<double>& face) {
        moveLevel(kSelected, kLineEndCandidate);
        _forEachScanLine(first_, [&](const _ScanLine<double>& line) {
            const std::vector<_ScanPoint<double>*>& points = _points(line);
            unsigned taken = 0;
            for (std::size_t i = 0; i < points.size() && taken <= k; ++i) {
                _FeatScanPoint<double>& point = _fitPoint(points[end == 0 ? i : points.size() - 1 - i]);
                if (point.level == kLineEndCandidate) {
                    point.level = kSelected;
                    ++taken;
                }
            }
        });
        MathStat<double> statistics;
        _robustFitPlane(set_, face, statistics, kSelected, planeThreshold_, nullptr, _OutlierLevels::Leave);
        // Every candidate selected again, the fit's outliers with them: the outliers' return, the move of
        // the selected points to the candidates and the candidates' return in one walk.
        _forEachFitPoint(set_, [&](_FeatScanPoint<double>& point) {
            if (point.level >= kSelected - 1 || point.level == kLineEndCandidate)
                point.level = kSelected;
        });
    }

    // On a stepped profile nearly every point lies on one of the three faces. Lines at a steep angle to
    // the step can start or end beyond it, and the faces taken from their ends then miss the part: the
    // result would be far off with nothing to show for it.
    void requireFacesFitTheScan() const {
        long long on = 0;
        long long all = 0;
        _forEachFitPoint(set_, [&](const _FeatScanPoint<double>& point) {
            const MathVector& p = _coordinates(point);
            const double nearest =
                std::min({std::abs(signedOffset(p, face1_)), std::abs(signedOffset(p, face2_)),
                          std::abs(signedOffset(p, middle_))});
            ++all;
            if (nearest <= lineThreshold_)
                ++on;
        });
        if (!(static_cast<double>(on) >= kLeastShareOnFaces * static_cast<double>(all)))
            throw EFeatFeatureNotFound(
                "STypeCorner-fit: The faces found leave more than a quarter of the points off the profile");
    }

    // The face refitted to the points in its band, the band's walk summing the fit's first plane. The
    // next walk (the other band, or the bands' outsides) sets every level again, so the points the fit
    // sets aside keep their level.
    void refitInBand(const _GeoPlaneBoxVol<double>& band, _GeoPlane<double>& face,
                     MathStat<double>& statistics) {
        if (singleLine_) {
            labelBand(set_, band, false, 1);
            refit(face, statistics);
            return;
        }
        _PlaneStepSums firstStep(kSelected, _planeFitThresholdOrSystem(planeThreshold_));
        labelBand(set_, band, false, 1, [&](const _FeatScanPoint<double>& point) { firstStep.take(point); });
        _robustFitPlane(set_, face, statistics, kSelected, planeThreshold_, &firstStep,
                        _OutlierLevels::Leave);
    }

    void refit(_GeoPlane<double>& face, MathStat<double>& statistics) {
        if (singleLine_)
            face = planeAcrossScanPlane(lineThroughAll(), lineA_);
        else
            _robustFitPlane(set_, face, statistics, kSelected, planeThreshold_);
    }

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

    void selectMiddleStretch(const _ScanLine<double>& line) {
        const std::vector<_ScanPoint<double>*>& points = _points(line);
        const std::size_t n = points.size();
        if (n < 2)
            return;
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
            return;
        const std::size_t z = std::max<std::size_t>((b - a) / 6, 3);
        // A stretch that starts at a stray point off a face runs over that face, whose points were set
        // aside: windows there hold no line and are passed over, and a line without any window is too.
        _GeoLine<double> best;
        if (!_findStraightestWindow(line, a, b, z, kSelected, lineThreshold_, best))
            return;
        for (_ScanPoint<double>* p : points) {
            _FeatScanPoint<double>& point = _fitPoint(p);
            point.level = _distance(point.getPoint(), _project(point.getPoint(), best)) <= lineThreshold_
                              ? kSelected
                              : kAside;
        }
    }

    // Each face refitted without the points that lie nearer to another of the three faces. The bands
    // about the outer faces reach down the middle face near each corner (a millimetre at twice the plane
    // threshold), and the middle stretch's tolerance takes in outer points near the corners; either
    // leans a face and moves the corner line by up to a quarter millimetre. Outer faces and the middle
    // face (from its own selection) in turn, then the outer faces against the last middle face.
    void refitFacesApart() {
        std::vector<char> middleSelection;
        _forEachFitPoint(set_, [&](const _FeatScanPoint<double>& point) {
            middleSelection.push_back(point.level >= kSelected ? 1 : 0);
        });
        for (int pass = 0; pass < kApartPasses; ++pass) {
            // Each of these walks sets every level again, so a fit before one of them leaves the points
            // it set aside at their level.
            refitOuterApart(face1_, statistics1_, _OutlierLevels::Leave);
            refitOuterApart(face2_, statistics2_, _OutlierLevels::Leave);
            refitMiddleApart(middleSelection);
        }
        refitOuterApart(face1_, statistics1_, _OutlierLevels::Leave);
        refitOuterApart(face2_, statistics2_, _OutlierLevels::Restore);
        alignOuterNormals();
    }

    // Points at level `from` (or above, for the selected level) move to level `to`.
    void moveLevel(int from, int to) {
        _forEachFitPoint(set_, [&](_FeatScanPoint<double>& point) {
            if (from == kSelected ? point.level >= from : point.level == from)
                point.level = to;
        });
    }

    // The band, the points nearer the middle face set aside and the refit's first plane in one walk.
    void refitOuterApart(_GeoPlane<double>& face, MathStat<double>& statistics, _OutlierLevels outliers) {
        const _GeoPlaneBoxVol<double> band(face, 2.0 * planeThreshold_);
        if (singleLine_) {
            labelBand(set_, band, false, 1);
            setAsideNearer(face, {&middle_});
            refit(face, statistics);
            return;
        }
        _PlaneStepSums firstStep(kSelected, _planeFitThresholdOrSystem(planeThreshold_));
        labelBand(set_, band, false, 1, [&](_FeatScanPoint<double>& point) {
            setAsideIfNearer(point, face, {&middle_});
            firstStep.take(point);
        });
        _robustFitPlane(set_, face, statistics, kSelected, planeThreshold_, &firstStep, outliers);
    }

    // The middle face's own selection back, the points nearer an outer face set aside and the refit's
    // first plane in one walk.
    void refitMiddleApart(const std::vector<char>& middleSelection) {
        if (singleLine_) {
            restoreSelection(middleSelection, [](_FeatScanPoint<double>&) {});
            setAsideNearer(middle_, {&face1_, &face2_});
            refitMiddle();
            return;
        }
        _PlaneStepSums firstStep(kSelected, _planeFitThresholdOrSystem(0.0));
        restoreSelection(middleSelection, [&](_FeatScanPoint<double>& point) {
            setAsideIfNearer(point, middle_, {&face1_, &face2_});
            firstStep.take(point);
        });
        _robustFitPlane(set_, middle_, statisticsMiddle_, kSelected, 0.0, &firstStep, _OutlierLevels::Leave);
    }

    template <class Then> void restoreSelection(const std::vector<char>& selection, Then&& then) {
        std::size_t k = 0;
        _forEachFitPoint(set_, [&](_FeatScanPoint<double>& point) {
            point.level = selection[k++] != 0 ? kSelected : kAside;
            then(point);
        });
    }

    void refitMiddle() {
        if (singleLine_)
            middle_ = planeAcrossScanPlane(lineThroughAll(), lineA_);
        else
            _robustFitPlane(set_, middle_, statisticsMiddle_, kSelected, 0.0);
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

    // Where the face meets the middle face, placed midway between the first and the last scan line. The
    // geometry layer's errors name no cause; here they have one the user can act on.
    _GeoLine<double> cornerLine(const _GeoPlane<double>& face) const {
        _GeoLine<double> line;
        try {
            if (!(face.getNormal().cross(middle_.getNormal()).length() >= kLeastFaceAngleSine))
                throw EGeoPlanesParallel();
            line = _intersect(face, middle_);
        } catch (const EGeoException&) {
            throw EFeatFeatureNotFound(
                "STypeCorner-fit: Unable to compute corner line between parallel faces");
        }
        try {
            line.setPoint(_midPoint(_intersect(line, lineB_), _intersect(line, lineA_)));
        } catch (const EGeoLineParallelToPlane&) {
            throw EFeatFeatureNotFound(
                "STypeCorner-fit: Unable to place corner point: corner line parallel to a scan line's plane");
        }
        return line;
    }

    _ScanSet<double>& set_;
    const _ScanSurface<double>& first_;
    const bool singleLine_;
    const double planeThreshold_ = FeatLocalPlaneFitThreshold().getValue();
    const double lineThreshold_ = FeatLocalLineFitThreshold().getValue();
    int meanPoints_ = 0;
    double clearance_ = 0.0;
    _GeoPlane<double> lineA_;
    _GeoPlane<double> lineB_;
    _GeoPlane<double> face1_;
    _GeoPlane<double> face2_;
    _GeoPlane<double> middle_;
    _GeoLine<double> corner1_;
    _GeoLine<double> corner2_;
    MathVector orientation1_;
    MathVector orientation2_;
    MathStat<double> statistics1_;
    MathStat<double> statistics2_;
    MathStat<double> statisticsMiddle_;
};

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
            labelBand(set, slice, false, 1);
        }
        fit.fitOuterFaces();
        fit.selectMiddleStretches();
        fit.fitMiddleFace();
        const bool second = nominalMode && fit.orientation(false).dot(this->orientation_) < 0.0;
        _GeoLine<double> corner = fit.corner(second);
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
