// Vertex corner extraction: three faces found one after another by robust plane fits seeded at the
// point nearest the data's centroid, their intersection, then faces refitted on patches set back from
// the vertex against the mean normal until the vertex stops moving.
#include <memory>

#include "core/geo_cylinder_open.h"
#include "core/geo_cylinder_open_vol.h"
#include "core/geo_functions.h"
#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/geo_plane_box_vol.h"
#include "core/math_stat.h"
#include "core/math_vector.h"
#include "core/scan_cursor.h"
#include "core/scan_set.h"
#include "errors/rv_exception.h"
#include "feature/feat_callbacks.h"
#include "feature/feat_extraction.h"
#include "feature/feat_result_record.h"
#include "feature/feat_vertex_corner.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_scan_point.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/point_labelling.h"
#include "fit/robust_plane_fit.h"

namespace ZELM {

namespace {

constexpr int kSelected = 100;
constexpr double kPatchSetBack = 5.0; // in patch radii, against the mean normal

// Visits every point, whatever its level.
class CentroidAccumulator {
public:
    void visit(ScanCursor& cursor) {
        sum = sum + cursor.point->position().getCoordinates();
        ++count;
    }

    int count = 0;
    MathVector sum{0.0, 0.0, 0.0};
};

// The selected point nearest the reference; the first of equally near points wins.
class NearestPointFinder {
public:
    NearestPointFinder(const _GeoPoint<double>& reference, int minLevel)
        : reference(reference), minLevel(minLevel) {}

    void visit(ScanCursor& cursor) {
        const _FeatScanPoint<double>& point = _fitPoint(cursor.point);
        if (point.level < minLevel) {
            return;
        }
        const double distance = _distance(point.position(), reference);
        if (distance < bestDistance) {
            bestDistance = distance;
            nearest = point.position();
        }
    }

    _GeoPoint<double> reference;
    int minLevel;
    double bestDistance = 1e100;
    _GeoPoint<double> nearest;
};

_GeoPoint<double> centroidOf(_ScanSet<double>& set) {
    CentroidAccumulator accumulator;
    ScanCursor cursor;
    set.forEachPoint(bindMemberCallback(accumulator, &CentroidAccumulator::visit), cursor);
    if (accumulator.count == 0)
        throw EFeatInsufficientData("VertexCorner-fit: No scan points to fit.");
    return _GeoPoint<double>(accumulator.sum / accumulator.count);
}

_GeoPoint<double> nearestSelectedPoint(_ScanSet<double>& set, const _GeoPoint<double>& reference) {
    NearestPointFinder finder(reference, kSelected);
    ScanCursor cursor;
    set.forEachPoint(bindMemberCallback(finder, &NearestPointFinder::visit), cursor);
    return finder.nearest;
}

// Points within the patch radius of the axis are selected, all others set aside; the same walk sums
// the first plane of the face's fit.
void selectPatch(const _ScanSet<double>& set, const _GeoLine<double>& axis, double radius,
                 _PlaneStepSums& firstStep) {
    const _GeoCylinderOpenVol<double> patch(_GeoCylinderOpen<double>(axis, radius));
    _labelPointsInVolumeThen(set, patch, false, 1, kSelected, 1, false,
                             [&](const _FeatScanPoint<double>& point) { firstStep.take(point); });
}

// The axis from the centroid through the seed; a seed at the centroid means the points do not spread.
_GeoLine<double> seedAxis(const _GeoPoint<double>& seed, const _GeoPoint<double>& centroid) {
    try {
        return _GeoLine<double>(seed, seed - centroid);
    } catch (const EGeoDegenerateVector&) {
        throw EFeatInsufficientData("VertexCorner-fit: Not enough distinct points to find the faces.");
    }
}

// Points near a face already found are set aside, so the next seed falls on another face.
void setFaceAside(const _ScanSet<double>& set, const _GeoPlane<double>& face, double halfWidth) {
    const _GeoPlaneBoxVol<double> band(face, halfWidth);
    _labelPointsInVolumeThen(set, band, false, 1, 1, kSelected, true, [](const _FeatScanPoint<double>&) {});
}

_GeoPoint<double> intersectFaces(const _GeoPlane<double> (&faces)[3]) {
    _GeoLine<double> edge;
    try {
        edge = _intersect(faces[0], faces[1]);
    } catch (const EGeoPlanesParallel&) {
        throw EFeatFeatureNotFound(
            "VertexCorner-fit: Unable to compute intersection betweem parallel planes");
    }
    try {
        return _intersect(edge, faces[2]);
    } catch (const EGeoLineParallelToPlane&) {
        throw EFeatFeatureNotFound(
            "VertexCorner-fit: Unable to compute intersection between parallel line and plane");
    }
}

// Every normal is turned to point along `towards` (from the inside of the data to the vertex).
void orientFaces(_GeoPlane<double> (&faces)[3], MathVector towards) {
    towards.normalize();
    for (_GeoPlane<double>& face : faces) {
        if (face.getNormal().dot(towards) < 0.0) {
            face.setNormal(-face.getNormal());
        }
    }
}

// The mean of the three unit normals, not normalised.
MathVector averageNormal(const _GeoPlane<double> (&faces)[3]) {
    return (faces[0].getNormal() + faces[1].getNormal() + faces[2].getNormal()) / 3.0;
}

// The state of one vertex corner extraction between its steps.
class VertexCornerFit {
public:
    VertexCornerFit(_ScanSet<double>& set, double threshold) : set_(set), threshold_(threshold) {}

    // The first face search and the first vertex.
    void findFaces() {
        const _GeoPoint<double> centroid = centroidOf(set_);
        for (int j = 0; j < 3; ++j) {
            const _GeoPoint<double> seed = nearestSelectedPoint(set_, centroid);
            fitFaceOnPatch(seedAxis(seed, centroid), faces_[j]);
            _setPointLevel(set_, 1, kSelected);
            for (int k = 0; k <= j; ++k) {
                setFaceAside(set_, faces_[k], 3.0 * threshold_);
            }
        }
        vertex_ = intersectFaces(faces_);
        orientFaces(faces_, vertex_ - centroid);
        meanNormal_ = averageNormal(faces_);
    }

    // Returns true once the vertex moved at most the tolerance.
    bool refine(int iteration) {
        const _GeoPoint<double> reference = vertex_ - kPatchSetBack * patchRadius_ * meanNormal_;
        for (_GeoPlane<double>& face : faces_)
            fitFaceOnPatch(_GeoLine<double>(reference, face.getNormal()), face);
        vertex_ = intersectFaces(faces_);
        orientFaces(faces_, vertex_ - reference);
        meanNormal_ = averageNormal(faces_);
        if (iteration >= 1 && _distance(previousVertex_, vertex_) <= convergeTolerance_) {
            return true;
        }
        previousVertex_ = vertex_;
        return false;
    }

    const _GeoPoint<double>& vertex() const { return vertex_; }
    const MathVector& meanNormal() const { return meanNormal_; }

private:
    // Every patch walk sets every level again (and the face search raises them after each face), so the
    // points a fit sets aside keep their level.
    void fitFaceOnPatch(const _GeoLine<double>& axis, _GeoPlane<double>& face) {
        _PlaneStepSums firstStep(kSelected, _planeFitThresholdOrSystem(threshold_));
        selectPatch(set_, axis, patchRadius_, firstStep);
        _robustFitPlane(set_, face, statistics_, kSelected, threshold_, &firstStep, _OutlierLevels::Leave);
    }

    _ScanSet<double>& set_;
    const double threshold_;
    const double patchRadius_ = FeatAlgorithmParameters::instance()->getCornerRefPatchRadius();
    const double convergeTolerance_ = FeatAlgorithmParameters::instance()->getCornerCenterConvergeTol();
    _GeoPlane<double> faces_[3];
    MathStat<double> statistics_; // every plane fit writes here; nothing keeps it
    _GeoPoint<double> vertex_;
    _GeoPoint<double> previousVertex_;
    MathVector meanNormal_;
};

} // namespace

template <class T> std::unique_ptr<_FeatCommon<T>> _FeatVertexCorner<T>::extract(const _ScanSet<T>& scanSet) {
    const int maxIterations = FeatAlgorithmParameters::instance()->getMaxCornerFitIterations();
    const FeatLocalPlaneFitThreshold threshold;
    const bool nominalSide = this->searchRadius_ > 0;
    return _runExtraction(_makeExtractionScratch(scanSet), [&](FeatScratch<_ScanSet<T>>& scratch) {
        VertexCornerFit fit(scratch.get(), threshold.getValue());
        fit.findFaces();
        for (int iteration = 0; iteration < maxIterations; ++iteration) {
            if (fit.refine(iteration)) {
                MathVector orientation = fit.meanNormal();
                if (nominalSide && orientation.dot(this->orientation_) < 0.0) {
                    orientation = -orientation;
                }
                scratch.release();
                return std::unique_ptr<_FeatCommon<T>>(
                    _newResultRecord<_FeatVertexCorner<T>>(fit.vertex(), orientation));
            }
        }
        throw EFeatFeatureNotFound("VertexCorner-fit: Unable to extract feature within max. iterations.");
    });
}

template std::unique_ptr<_FeatCommon<double>> _FeatVertexCorner<double>::extract(const _ScanSet<double>&);

} // namespace ZELM
