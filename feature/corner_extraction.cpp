// Corner extraction: a plane through the head and one through the tail of every scan line, their
// intersection as the corner line, then each face refitted robustly on a strip set back from the line
// until the line's point stops moving.
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "core/geo_functions.h"
#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/geo_plane_box_vol.h"
#include "core/math_stat.h"
#include "core/math_vector.h"
#include "core/scan_set.h"
#include "errors/rv_exception.h"
#include "feature/feat_corner.h"
#include "feature/feat_extraction.h"
#include "feature/feat_result_record.h"
#include "feature/within_scan_extent.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_view.h"
#include "fit/fit_point_walk.h"
#include "fit/line_fit.h"
#include "fit/line_point_statistics.h"
#include "fit/line_spacing.h"
#include "fit/plane_fit.h"
#include "fit/point_labelling.h"
#include "fit/prefiltered_volume_test.h"
#include "fit/robust_plane_fit.h"

namespace ZELM {

namespace {

constexpr int kSelected = 100;
constexpr int kLineEndAside = 50; // selected, but kept out of the plane of a line end for a while
constexpr char kBoundaryNotFound[] = "Corner-fit: Corner boundary not found.";

// Faces closer to parallel than this (the sine of their angle) meet, if at all, far beyond the data;
// a line from them would be noise.
constexpr double kLeastFaceAngleSine = 1e-3;

// The geometry layer's errors name no cause; here they have one the user can act on.
_GeoLine<double> cornerLineOf(const _GeoPlane<double>& p1, const _GeoPlane<double>& p2) {
    try {
        if (!(p1.getNormal().cross(p2.getNormal()).length() >= kLeastFaceAngleSine))
            throw EGeoPlanesParallel();
        return _intersect(p1, p2);
    } catch (const EGeoException&) {
        throw EFeatFeatureNotFound("Corner-fit: Unable to compute corner line between parallel faces");
    }
}

_GeoPoint<double> crossingWithLinePlane(const _GeoLine<double>& corner, const _GeoPlane<double>& linePlane) {
    try {
        return _intersect(corner, linePlane);
    } catch (const EGeoLineParallelToPlane&) {
        throw EFeatFeatureNotFound(
            "Corner-fit: Unable to place corner point: corner line parallel to a scan line's plane");
    }
}

// Points inside the band are selected, all others set aside.
void selectBand(const _ScanSet<double>& set, const _GeoPoint<double>& point, const MathVector& normal,
                double halfWidth) {
    const _GeoPlaneBoxVol<double> band(_GeoPlane<double>(point, normal), halfWidth);
    _labelPointsInVolumeThen(set, band, false, 1, kSelected, 1, false, [](const _FeatScanPoint<double>&) {});
}

// The plane across the scan plane through a line of that scan plane.
_GeoPlane<double> planeAcrossScanPlane(const _GeoLine<double>& line, const _GeoPlane<double>& scanPlane) {
    return _GeoPlane<double>(line.getPoint(), scanPlane.getNormal().cross(line.getDirection()));
}

// Both normals turned away from the midpoint of the planes' points: outward on a convex corner.
void turnNormalsApart(_GeoPlane<double>& p1, _GeoPlane<double>& p2) {
    const _GeoPoint<double> middle = _midPoint(p1.getPoint(), p2.getPoint());
    for (_GeoPlane<double>* face : {&p1, &p2}) {
        if ((face->getPoint() - middle).dot(face->getNormal()) < 0.0)
            face->setNormal(-face->getNormal());
    }
}

MathVector meanNormalApart(_GeoPlane<double> p1, _GeoPlane<double> p2) {
    turnNormalsApart(p1, p2);
    return (p1.getNormal() + p2.getNormal()) / 2.0;
}

// The state of one corner extraction between its steps.
class CornerFit {
public:
    CornerFit(_ScanSet<double>& set, bool singleLine)
        : set_(set), first_(*set.surfaces.front()), singleLine_(singleLine) {}

    // The line planes of the first and the last scan line; a line without plane has no boundary.
    void fitLinePlanes() {
        const _ScanFrame<double>* head = first_.at(0);
        const _ScanFrame<double>* tail = first_.at(first_.size() - 1);
        if (!head->hasScanLine() || !tail->hasScanLine())
            throw EFeatFeatureNotFound(kBoundaryNotFound);
        // A line whose plane cannot be solved would leave the default plane z = 0 in its place.
        const auto threshold = static_cast<float>(threshold_.getValue());
        if (_fitPlane(*head->getScanLine(), kSelected, threshold, lineA_) != 0 ||
            _fitPlane(*tail->getScanLine(), kSelected, threshold, lineB_) != 0)
            throw EFeatFeatureNotFound(kBoundaryNotFound);
    }

    // Until a nominal band selects, every point holds the working copy's level, the selected one: the
    // selected points of a line are all its points, counted without reading them.
    void fitFaces(bool allSelected) {
        meanPoints_ = _meanPointsPerLine(first_, allSelected ? 0 : kSelected);
        if (singleLine_)
            return;
        try {
            fitFacesAtLineEnds();
        } catch (const EFeatPlaneFitInsufficientData&) {
            if (allSelected)
                throw;
            fitFacesAtWholeLineEnds();
        }
    }

    void fitFacesAtLineEnds() {
        const unsigned k = static_cast<unsigned>(meanPoints_ * 0.3333333333333333);
        fitFaceAtLineEnds(k, 0, face1_);
        fitFaceAtLineEnds(k, 1, face2_);
    }

    // Lines oblique to the corner run through a nominal's slice without either of their ends: no line
    // is selected at an end. The first faces then come from the ends of the whole lines, as without a
    // nominal; the bands that refine them select their points afresh.
    void fitFacesAtWholeLineEnds() {
        _setPointLevel(set_, 1, kSelected);
        meanPoints_ = _meanPointsPerLine(first_, kSelected);
        fitFacesAtLineEnds();
    }

    // Returns true once the corner line's point moved at most the tolerance.
    bool refine(int iteration) {
        if (singleLine_)
            fitFacesInScanPlane();
        corner_ = cornerLineOf(face1_, face2_);
        if (iteration > 0 && _distance(previous_, corner_.getPoint()) <= convergeTolerance_)
            return true;
        if (singleLine_) {
            selectBand(set_, bandCentre(face1_), bandAcross(face1_), patchRadius_);
            selectBand(set_, bandCentre(face2_), bandAcross(face2_), patchRadius_);
        } else {
            refitOnBands();
        }
        // The next faces of several lines come from bands that set every level again; the lines of
        // a single line are fitted to all its points.
        if (singleLine_)
            _setPointLevel(set_, 1, kSelected);
        previous_ = corner_.getPoint();
        return false;
    }

    // The line's point where the nominal cut plane crosses it; the orientation from the refined faces,
    // turned apart and then to the nominal side. (The first faces rest on the few points at the ends of
    // the lines in the slice: with 5 um of noise their normals are a degree off.)
    void finishOnNominal(const _GeoPoint<double>& location, const MathVector& orientation,
                         const MathVector& direction) {
        corner_.setPoint(_intersect(corner_, _GeoPlane<double>(location, corner_.getDirection())));
        orientation_ = meanNormalApart(face1_, face2_);
        if (orientation_.dot(orientation) < 0.0)
            orientation_ = -orientation_;
        if (corner_.getDirection().dot(direction) < 0.0)
            corner_.setDirection(-corner_.getDirection());
    }

    // The line's point midway between the planes of the first and the last scan line.
    void finish() {
        corner_.setPoint(
            _midPoint(crossingWithLinePlane(corner_, lineB_), crossingWithLinePlane(corner_, lineA_)));
        turnNormalsApart(face1_, face2_);
        orientation_ = (face1_.getNormal() + face2_.getNormal()) / 2.0;
    }

    const _GeoLine<double>& corner() const { return corner_; }
    const MathVector& orientation() const { return orientation_; }
    const MathStat<double>& statistics1() const { return statistics1_; }
    const MathStat<double>& statistics2() const { return statistics2_; }

private:
    // One scan line: each face is the line through its quarter of the line, stood across the scan plane.
    void fitFacesInScanPlane() {
        const _ScanLine<double>& line = *first_.at(0)->getScanLine();
        const std::vector<_ScanPoint<double>*>& points = _points(line);
        const auto quarter = static_cast<std::ptrdiff_t>(meanPoints_ / 4);
        const auto threeQuarters = static_cast<std::ptrdiff_t>(3 * meanPoints_ / 4);
        _GeoLine<double> l1;
        _GeoLine<double> l2;
        _fitLine(points.begin(), points.begin() + quarter, kSelected, l1);
        _fitLine(points.begin() + threeQuarters, points.end(), kSelected, l2);
        face1_ = planeAcrossScanPlane(l1, lineA_);
        face2_ = planeAcrossScanPlane(l2, lineA_);
    }

    // The plane through the first (end 0) or last (end 1) k selected points of every line. A line that
    // runs out of the slice before its end holds selected points only on one face, which need not be
    // the face at that end: only lines selected at that end take part.
    void fitFaceAtLineEnds(unsigned k, int end, _GeoPlane<double>& face) {
        asideLines_.clear();
        _forEachScanLine(first_, [&](const _ScanLine<double>& line) {
            const std::vector<_ScanPoint<double>*>& points = _points(line);
            if (points.empty() || _fitPoint(end == 0 ? points.front() : points.back()).level >= kSelected)
                return;
            asideLines_.push_back(&line);
            _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) {
                if (point.level >= kSelected)
                    point.level = kLineEndAside;
            });
        });
        try {
            _fitPlaneToSurface(first_, kSelected, k, end, face);
            refineAtLineEnds(k, end, face);
        } catch (...) {
            restoreLineEndAside();
            throw;
        }
        restoreLineEndAside();
    }

    // The same points fitted robustly, from the plain plane's points: lines oblique to the corner start
    // or end on the other face near the scan's sides, and a plain plane through their ends leans
    // towards it (or both faces become one). A robust fit that does not settle keeps the plain plane.
    void refineAtLineEnds(unsigned k, int end, _GeoPlane<double>& face) {
        _PlaneStepSums firstStep(kSelected, _planeFitThresholdOrSystem(threshold_.getValue()));
        lineEnds_.clear();
        _forEachScanLine(first_, [&](const _ScanLine<double>& line) {
            const std::vector<_ScanPoint<double>*>& points = _points(line);
            unsigned taken = 0;
            for (std::size_t i = 0; i < points.size() && taken < k; ++i) {
                _FeatScanPoint<double>& point = _fitPoint(points[end == 0 ? i : points.size() - 1 - i]);
                if (point.level >= kSelected) {
                    lineEnds_.add(&point);
                    firstStep.take(point);
                    ++taken;
                }
            }
        });
        const _GeoPlane<double> plain = face;
        MathStat<double> statistics;
        try {
            _robustFitPlane(lineEnds_.set(), face, statistics, kSelected, threshold_.getValue(), &firstStep);
        } catch (const EFeatException&) {
            face = plain;
        }
    }

    // Only the lines set aside hold the level.
    void restoreLineEndAside() {
        for (const _ScanLine<double>* line : asideLines_)
            _forEachFitPoint(*line, [&](_FeatScanPoint<double>& point) {
                if (point.level == kLineEndAside)
                    point.level = kSelected;
            });
    }

    // The band of a face: a strip across the corner line, set back from it on the face's side.
    MathVector bandAway(const _GeoPlane<double>& face) const {
        MathVector away = face.getPoint() - corner_.getPoint();
        away.normalize();
        return away;
    }
    _GeoPoint<double> bandCentre(const _GeoPlane<double>& face) const {
        return corner_.getPoint() + (backup_ + patchRadius_) * bandAway(face);
    }
    // The part of a direction across the corner line (a face's point can lie anywhere along it).
    MathVector acrossCorner(const MathVector& v) const {
        const MathVector& along = corner_.getDirection();
        return v - along * v.dot(along);
    }
    MathVector bandAcross(const _GeoPlane<double>& face) const {
        const MathVector& along = corner_.getDirection();
        return bandAway(face).cross(along).cross(along);
    }
    _PrefilteredBandTest bandOf(const _GeoPlane<double>& face) const {
        return _PrefilteredBandTest(_GeoPlane<double>(bandCentre(face), bandAcross(face)), patchRadius_);
    }

    // Both faces are refitted on their bands, gathered on one walk (the second face's band does not
    // depend on the first face). A band's own walk would select its points of level 1 or more and set
    // all others aside; no level falls below 1 here, so each band holds the same points, and points
    // outside keep their level, which only the next bands read. A second band that cannot be built
    // raises its error after the first face's fit, where its own walk would.
    void refitOnBands() {
        const _PrefilteredBandTest first = bandOf(face1_);
        std::optional<_PrefilteredBandTest> second;
        try {
            second.emplace(bandOf(face2_));
        } catch (const std::exception&) {
        }
        gatherBands(&first, second ? &*second : nullptr);
        fitOnBand(bands_[0], face1_, statistics1_);
        if (!second) {
            second.emplace(bandOf(face2_));
            gatherBands(nullptr, &*second);
        }
        fitOnBand(bands_[1], face2_, statistics2_);
    }

    //
    // A band is a slab across the corner line: where the faces meet at less than a right angle (faces
    // rising more steeply than 45 degrees) it reaches the other face too, and a fit over both faces
    // cannot be solved. Each band keeps only the points on its face's side of the plane that halves the
    // corner.
    void gatherBands(const _PrefilteredBandTest* first, const _PrefilteredBandTest* second) {
        const _PrefilteredBandTest* bands[2] = {first, second};
        for (int b = 0; b < 2; ++b)
            if (bands[b] != nullptr)
                bands_[b].clear();
        const MathVector& apex = corner_.getPoint().getCoordinates();
        const MathVector towardsFace1 = acrossCorner(bandAway(face1_)) - acrossCorner(bandAway(face2_));
        _forEachFitPoint(set_, [&](_FeatScanPoint<double>& point) {
            if (point.level < 1)
                return;
            const bool onFace1Side = (point.position().getCoordinates() - apex).dot(towardsFace1) >= 0.0;
            for (int b = 0; b < 2; ++b)
                if (bands[b] != nullptr && onFace1Side == (b == 0) && bands[b]->isInside(point.position()))
                    bands_[b].add(&point);
        });
    }

    // The band's points are selected again (the first face's fit may have set some aside) on the walk
    // that sums the fit's first plane with the residuals the fits before left in them. The points the
    // fit sets aside keep their level, as the next bands select again.
    void fitOnBand(_FitPointView& band, _GeoPlane<double>& face, MathStat<double>& statistics) {
        _PlaneStepSums firstStep(kSelected, _planeFitThresholdOrSystem(threshold_.getValue()));
        _forEachFitPoint(band.set(), [&](_FeatScanPoint<double>& point) {
            point.level = kSelected;
            firstStep.take(point);
        });
        _robustFitPlane(band.set(), face, statistics, kSelected, threshold_.getValue(), &firstStep,
                        _OutlierLevels::Leave);
    }

    _ScanSet<double>& set_;
    const _ScanSurface<double>& first_;
    const bool singleLine_;
    const double convergeTolerance_ = FeatAlgorithmParameters::instance()->getCornerCenterConvergeTol();
    const double patchRadius_ = FeatAlgorithmParameters::instance()->getCornerRefPatchRadius();
    const double backup_ = FeatAlgorithmParameters::instance()->getCornerRefPatchBackupDistance();
    const FeatLocalPlaneFitThreshold threshold_;
    _FitPointView bands_[2]; // each face's band, in walk order
    _FitPointView lineEnds_; // the points of one end of every line
    int meanPoints_ = 0;
    _GeoPlane<double> lineA_;
    _GeoPlane<double> lineB_;
    _GeoPlane<double> face1_;
    _GeoPlane<double> face2_;
    _GeoLine<double> corner_;
    _GeoPoint<double> previous_;
    MathVector orientation_;
    MathStat<double> statistics1_;
    MathStat<double> statistics2_;
    std::vector<const _ScanLine<double>*> asideLines_;
};

} // namespace

template <class T> std::unique_ptr<_FeatCommon<T>> _FeatCorner<T>::extract(const _ScanSet<T>& scanSet) {
    const int maxIterations = FeatAlgorithmParameters::instance()->getMaxCornerFitIterations();
    const bool nominalMode = this->searchRadius_ > 0;
    return _runExtraction(_makeExtractionScratch(scanSet), [&](FeatScratch<_ScanSet<T>>& scratch) {
        _ScanSet<T>& set = scratch.get();
        // Without a surface or a frame there is no boundary line to start from.
        if (set.surfaces.empty() || set.surfaces.front()->size() == 0)
            throw EFeatFeatureNotFound(kBoundaryNotFound);
        const bool singleLine = set.surfaces.front()->size() == 1;
        if (!singleLine && _computeLineSpacing(set) < 0.0)
            throw EFeatInsufficientData("Corner-fit: Not enough data to compute line spacing.");
        CornerFit fit(set, singleLine);
        fit.fitLinePlanes();
        const MathVector nominalDirection = this->getDirection();
        if (nominalMode)
            selectBand(set, this->location_, nominalDirection, this->searchRadius_);
        fit.fitFaces(!nominalMode);
        for (int iteration = 0;; ++iteration) {
            if (iteration >= maxIterations)
                throw EFeatFeatureNotFound("Corner-fit: Unable to extract feature within max. iterations.");
            if (fit.refine(iteration))
                break;
        }
        if (nominalMode)
            fit.finishOnNominal(this->location_, this->orientation_, nominalDirection);
        else
            fit.finish();
        if (!_withinScanExtent(set, fit.corner().getPoint()))
            throw EFeatFeatureNotFound("Corner-fit: The corner line found lies outside the scan data");
        scratch.release();
        auto result = _newResultRecord<_FeatCorner<T>>(fit.corner().getPoint(), fit.orientation(),
                                                       fit.corner().getDirection());
        if (!singleLine) {
            result->setAxisStatistics(0, fit.statistics1());
            result->setAxisStatistics(1, fit.statistics2());
        }
        return std::unique_ptr<_FeatCommon<T>>(std::move(result));
    });
}

template std::unique_ptr<_FeatCommon<double>> _FeatCorner<double>::extract(const _ScanSet<double>&);

} // namespace ZELM
