// Vertex corner extraction: three faces found one after another by robust plane fits seeded at the
// point nearest the data's centroid, their intersection, then faces refitted on patches set back from
// the vertex against the mean normal until the vertex stops moving. On small faces the patches shrink
// with the faces, keeping their shape, so that they stay on their own face's points.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "core/geo_functions.h"
#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/math_stat.h"
#include "core/math_vector.h"
#include "core/scan_set.h"
#include "errors/rv_exception.h"
#include "feature/feat_extraction.h"
#include "feature/feat_result_record.h"
#include "feature/feat_vertex_corner.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_scan_point.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_view.h"
#include "fit/fit_point_walk.h"
#include "fit/point_labelling.h"
#include "fit/prefiltered_volume_test.h"
#include "fit/robust_plane_fit.h"

namespace ZELM {

namespace {

constexpr int kSelected = 100;
constexpr double kPatchSetBack = 5.0; // in patch radii, against the mean normal
constexpr char kFaceNotFound[] = "VertexCorner-fit: Unable to fit a face on its patch.";
// A face's search patch fits its plane within twice the points' noise along the lines, or shrinks
// (halves about its seed) at most this many times.
constexpr double kSearchFitInNoise = 2.0;
constexpr int kSearchHalvings = 3;
constexpr double kNoiseFromMedian = 1.4826;
// Seeds tried again for one face after their patch found a face already found or kept one scan line;
// past them the face stands as found and the vertex fails on it, or a face on one line is refused.
constexpr int kSeedTries = 4;
// The layer of strays set aside beside a face reaches this many times the face's fit noise beyond the
// stray that found the face again.
constexpr double kStrayLayerInNoise = 3.0;

// The noise of the points along their lines: 1.4826 times the median length of the third differences
// of consecutive points, over the square root of 20 (the third difference of evenly spaced points on a
// face is nothing; of independent noise it has 20 times its variance). 0 when no line has four points.
double noiseAlongLines(const _ScanSet<double>& set) {
    std::vector<double> differences;
    std::vector<MathVector> line;
    _forEachScanLine(set, [&](const _ScanLine<double>& scanLine) {
        line.clear();
        _forEachFitPoint(scanLine,
                         [&](const _FeatScanPoint<double>& point) { line.push_back(_coordinates(point)); });
        for (std::size_t i = 3; i < line.size(); ++i)
            differences.push_back((line[i] - 3.0 * line[i - 1] + 3.0 * line[i - 2] - line[i - 3]).length());
    });
    if (differences.empty())
        return 0.0;
    const auto middle = differences.begin() + static_cast<std::ptrdiff_t>(differences.size() / 2);
    std::nth_element(differences.begin(), middle, differences.end());
    return kNoiseFromMedian * *middle / std::sqrt(20.0);
}

// The centroid of every point, whatever its level.
_GeoPoint<double> centroidOf(const _ScanSet<double>& set) {
    int count = 0;
    MathVector sum{0.0, 0.0, 0.0};
    _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) {
        sum = sum + _coordinates(point);
        ++count;
    });
    if (count == 0)
        throw EFeatInsufficientData("VertexCorner-fit: No scan points to fit.");
    return _GeoPoint<double>(sum / count);
}

// A seed of the face search and the scan line it lies on.
struct Seed {
    _GeoPoint<double> point;
    const _ScanLine<double>* line = nullptr;
};

// The selected point nearest the reference; the first of equally near points wins. A point clearly
// farther than the nearest so far on its squared distance cannot win and takes no square root.
class NearestPointFinder {
public:
    explicit NearestPointFinder(const _GeoPoint<double>& reference) : reference_(reference) {}

    void take(const _FeatScanPoint<double>& point, const _ScanLine<double>& line) {
        if (point.level < kSelected)
            return;
        const MathVector d = _coordinates(point) - _vectorOf(reference_);
        if (d.dot(d) > clearlyFarther_)
            return;
        const double distance = _distance(point.position(), reference_);
        if (distance < bestDistance_) {
            bestDistance_ = distance;
            clearlyFarther_ = (1.0 + 1e-9) * distance * distance;
            nearest_ = {point.position(), &line};
        }
    }

    const Seed& nearest() const { return nearest_; }

private:
    _GeoPoint<double> reference_;
    double bestDistance_ = 1e100;
    double clearlyFarther_ = std::numeric_limits<double>::infinity();
    Seed nearest_;
};

Seed nearestSelectedPoint(const _ScanSet<double>& set, const _GeoPoint<double>& reference) {
    NearestPointFinder finder(reference);
    _forEachScanLine(set, [&](const _ScanLine<double>& line) {
        _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) { finder.take(point, line); });
    });
    return finder.nearest();
}

// The axis from the centroid through the seed; a seed at the centroid means the points do not spread.
_GeoLine<double> seedAxis(const _GeoPoint<double>& seed, const _GeoPoint<double>& centroid) {
    try {
        return _GeoLine<double>(seed, seed - centroid);
    } catch (const EGeoDegenerateVector&) {
        throw EFeatInsufficientData("VertexCorner-fit: Not enough distinct points to find the faces.");
    }
}

// A search region whose points held no new face: its points take no further turn as seeds.
struct StrayRegion {
    _GeoLine<double> axis;
    double radius;
    _GeoPoint<double> from; // only points ahead of it along the axis belong to the region
};

// A layer beside a face found, on one side of it, out to a stray that found that face again.
struct StrayLayer {
    _GeoPlane<double> middle;
    double halfWidth;
};

// What the face search has passed over: regions whose points held no new face, the layers of strays
// beside the faces found, and the lines of seeds whose patch held no plane but a scan line's own.
struct PassedOver {
    std::vector<StrayRegion> regions;
    std::vector<StrayLayer> layers;
    std::vector<const _ScanLine<double>*> lines;
};

// Every point is selected again, then the points near a face already found, in a region that gave no
// new face or on a line passed over, are set aside, so that the next seed, the selected point nearest
// the centroid, falls on another face. Each rule reads only the point's own level, so one walk applies
// them to each point in turn.
Seed setFacesAsideThenSeed(const _ScanSet<double>& set, const _GeoPlane<double> (&faces)[3], int found,
                           double halfWidth, const PassedOver& passed, const _GeoPoint<double>& centroid) {
    const std::vector<StrayRegion>& strays = passed.regions;
    std::vector<_PrefilteredBandTest> bands;
    bands.reserve(found + passed.layers.size());
    for (int k = 0; k < found; ++k)
        bands.emplace_back(faces[k], halfWidth);
    for (const StrayLayer& layer : passed.layers)
        bands.emplace_back(layer.middle, layer.halfWidth);
    std::vector<_PrefilteredCylinderTest> regions;
    regions.reserve(strays.size());
    for (const StrayRegion& stray : strays)
        regions.emplace_back(stray.axis, stray.radius);
    NearestPointFinder finder(centroid);
    _forEachScanLine(set, [&](const _ScanLine<double>& line) {
        const bool lineAside =
            std::find(passed.lines.begin(), passed.lines.end(), &line) != passed.lines.end();
        _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) {
            if (point.level >= 1)
                point.level = lineAside ? 1 : kSelected;
            for (const _PrefilteredBandTest& band : bands)
                if (point.level >= 1 && band.isInside(point.position()))
                    point.level = 1;
            for (std::size_t r = 0; r < regions.size() && point.level >= kSelected; ++r) {
                const MathVector ahead = _coordinates(point) - _vectorOf(strays[r].from);
                if (ahead.dot(strays[r].axis.getDirection()) > 0.0 && regions[r].isInside(point.position()))
                    point.level = 1;
            }
            finder.take(point, line);
        });
    });
    return finder.nearest();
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

    // The first face search and the first vertex. The levels are not set again after the last face: the
    // refinement only asks whether a level is 1 or more. A seed off the faces (a stray point nearer the
    // centroid than they are) can lead its patch back onto a face already found; its region is then set
    // aside and the next seed tried, since the same face twice has no vertex. A seed whose patch keeps
    // the points of one scan line only has no face either (their plane is the line's own): the seed's
    // line takes no further turn as seeds and the next seed is tried. Past the tries such a face is
    // refused.
    void findFaces() {
        const _GeoPoint<double> centroid = centroidOf(set_);
        const double band = 3.0 * threshold_;
        PassedOver passed;
        Seed seed = nearestSelectedPoint(set_, centroid);
        for (int j = 0; j < 3; ++j) {
            for (int tries = 0;; ++tries) {
                const _GeoLine<double> axis = seedAxis(seed.point, centroid);
                const double radius = searchPatchRadius(seed.point, centroid);
                const bool oneLine = fitFaceOnSearchPatch(axis, radius, centroid, faces_[j]);
                if (oneLine && tries == kSeedTries)
                    throw EFeatFeatureNotFound(kFaceNotFound);
                const int again = oneLine ? -1 : faceFoundAgain(j, band);
                if (tries == kSeedTries || (!oneLine && again < 0))
                    break;
                if (oneLine) {
                    passed.lines.push_back(seed.line);
                } else {
                    passed.regions.push_back({axis, radius, centroid});
                    passStraysOff(faces_[again], seed.point, passed);
                }
                seed = setFacesAsideThenSeed(set_, faces_, j, band, passed, centroid);
            }
            if (j < 2)
                seed = setFacesAsideThenSeed(set_, faces_, j + 1, band, passed, centroid);
        }
        vertex_ = intersectFaces(faces_);
        orientFaces(faces_, vertex_ - centroid);
        meanNormal_ = averageNormal(faces_);
    }

    // Returns true once the vertex moved at most the tolerance. A face whose patch kept the points of
    // one scan line only (a face seen nearly edge-on, crossed by a line or two) has no plane there.
    bool refine(int iteration) {
        const double radius = patchRadiusWithinFaces();
        const _GeoPoint<double> reference = vertex_ - kPatchSetBack * radius * meanNormal_;
        const _GeoLine<double> axes[3] = {_GeoLine<double>(reference, faces_[0].getNormal()),
                                          _GeoLine<double>(reference, faces_[1].getNormal()),
                                          _GeoLine<double>(reference, faces_[2].getNormal())};
        selectPatches(axes, 3, radius, reference);
        for (int f = 0; f < 3; ++f) {
            fitFaceOnPatch(patches_[f], faces_[f]);
            if (keptOnOneLine(f))
                throw EFeatFeatureNotFound(kFaceNotFound);
        }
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
    // Gathers the points of level 1 or more within the patch radius of each axis, in walk order, on one
    // walk. No level falls below 1 here (a fit sets its outliers to 99), so each patch holds the points
    // a walk of its own would select, even after the fits before it. Points outside keep their level:
    // only the fits on the patches read levels before the face search selects every point again.
    // Each patch takes only the points ahead of `from` (inside the solid) along its axis: behind it, an
    // axis running steeply across the view leaves the solid again through another face.
    void selectPatches(const _GeoLine<double>* axes, int count, double radius,
                       const _GeoPoint<double>& from) {
        std::optional<_PrefilteredCylinderTest> patches[3];
        for (int f = 0; f < count; ++f) {
            patches[f].emplace(axes[f], radius);
            patches_[f].clear();
        }
        std::size_t sizes[3] = {0, 0, 0};
        for (int f = 0; f < count; ++f)
            patchLines_[f].clear();
        _forEachScanLine(set_, [&](const _ScanLine<double>& line) {
            _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) {
                if (point.level < 1)
                    return;
                const MathVector ahead = _coordinates(point) - _vectorOf(from);
                for (int f = 0; f < count; ++f)
                    if (ahead.dot(axes[f].getDirection()) > 0.0 && patches[f]->isInside(point.position())) {
                        patches_[f].add(&point);
                        ++sizes[f];
                    }
            });
            for (int f = 0; f < count; ++f)
                if (sizes[f] > (patchLines_[f].empty() ? 0 : patchLines_[f].back().end))
                    patchLines_[f].push_back({sizes[f], &line});
        });
    }

    // Whether the points the last fit on patch f kept lie on one scan line: their plane is the line's
    // own, free to turn about it.
    bool keptOnOneLine(int f) const {
        const std::vector<PatchLine>& lines = patchLines_[f];
        std::size_t index = 0;
        std::size_t line = 0;
        const _ScanLine<double>* kept = nullptr;
        bool several = false;
        _forEachFitPoint(patches_[f].set(), [&](const _FeatScanPoint<double>& point) {
            while (index >= lines[line].end)
                ++line;
            ++index;
            if (point.level >= kSelected) {
                several = several || (kept && kept != lines[line].line);
                kept = lines[line].line;
            }
        });
        return kept && !several;
    }

    // A search patch across an edge holds two faces, and the plane fitted to it lies between them, off
    // its points by far more than their noise: the patch shrinks about its seed until its plane fits it
    // within twice the noise along the lines. Where none does, or a smaller patch gives no plane, the
    // last plane found stands. Returns whether that plane kept the points of one scan line only.
    bool fitFaceOnSearchPatch(const _GeoLine<double>& axis, double radius, const _GeoPoint<double>& from,
                              _GeoPlane<double>& face) {
        selectPatches(&axis, 1, radius, from);
        fitFaceOnPatch(patches_[0], face);
        bool oneLine = keptOnOneLine(0);
        for (int halving = 0; halving < kSearchHalvings && !fitsWithinNoise(); ++halving) {
            radius *= 0.5;
            selectPatches(&axis, 1, radius, from);
            _GeoPlane<double> smaller = face;
            try {
                fitFaceOnPatch(patches_[0], smaller);
            } catch (const EFeatFeatureNotFound&) {
                return oneLine;
            }
            face = smaller;
            oneLine = keptOnOneLine(0);
        }
        return oneLine;
    }

    // Where most of the points the last search fit kept lie within the bands of the faces found before
    // face `found` (that fit found a face again), the face whose band holds most of them; else -1.
    int faceFoundAgain(int found, double halfWidth) const {
        std::vector<_PrefilteredBandTest> bands;
        for (int k = 0; k < found; ++k)
            bands.emplace_back(faces_[k], halfWidth);
        std::size_t kept = 0;
        std::size_t onFound[3] = {0, 0, 0};
        _forEachFitPoint(patches_[0].set(), [&](const _FeatScanPoint<double>& point) {
            if (point.level < kSelected)
                return;
            ++kept;
            for (int k = 0; k < found; ++k)
                if (bands[k].isInside(point.position())) {
                    ++onFound[k];
                    break;
                }
        });
        if (2 * (onFound[0] + onFound[1] + onFound[2]) <= kept)
            return -1;
        return onFound[1] > onFound[0] ? 1 : 0;
    }

    // A seed whose patch finds a face found before lies off that face beyond its band: a stray beside
    // it. The layer beside the face on the seed's side, out to the seed and the fit's noise beyond,
    // holds the strays nearer the face than this one anywhere along it: they are set aside at once,
    // rather than each taking a try of its own while the face not yet found waits beyond them.
    void passStraysOff(const _GeoPlane<double>& face, const _GeoPoint<double>& seed,
                       PassedOver& passed) const {
        MathVector n = face.getNormal();
        n.normalize();
        double off = n.dot(_vectorOf(seed) - _vectorOf(face.getPoint()));
        if (off < 0.0) {
            n = -n;
            off = -off;
        }
        const double halfWidth = 0.5 * (off + kStrayLayerInNoise * statistics_.getOneSigmaError());
        passed.layers.push_back(
            {_GeoPlane<double>(_GeoPoint<double>(_vectorOf(face.getPoint()) + halfWidth * n), n), halfWidth});
    }

    bool fitsWithinNoise() {
        if (lineNoise_ < 0.0)
            lineNoise_ = noiseAlongLines(set_);
        return statistics_.getOneSigmaError() <= kSearchFitInNoise * lineNoise_;
    }

    // The seed is the point nearest the centroid, so the other faces lie at least its distance from the
    // centroid: a patch of half that radius stays clear of them on a small corner. It is never narrower
    // than the fit's band (on a flat sheet the seed lies at the centroid).
    double searchPatchRadius(const _GeoPoint<double>& seed, const _GeoPoint<double>& centroid) const {
        const double band = 3.0 * _planeFitThresholdOrSystem(threshold_);
        return std::min(patchRadius_, std::max(0.5 * _distance(seed, centroid), band));
    }

    // The patch of face f lies on the face, kPatchSetBack * r * |m - (m.n) n| from the vertex away from
    // the mean normal m, and reaches r beyond. The radius is the configured one, or smaller where a face
    // does not reach that far: each face's reach is read from its own points (within the fit's band, and
    // nearer it than the other faces) along the way to its patch.
    double patchRadiusWithinFaces() const {
        MathVector away[3];
        double radiiPerReach[3];
        for (int f = 0; f < 3; ++f) {
            const MathVector& n = faces_[f].getNormal();
            const MathVector across = meanNormal_ - meanNormal_.dot(n) * n;
            const double length = across.length();
            away[f] = length > 0.0 ? -across / length : MathVector(0.0, 0.0, 0.0);
            radiiPerReach[f] = kPatchSetBack * length + 1.0;
        }
        const double band = 3.0 * _planeFitThresholdOrSystem(threshold_);
        double reach[3] = {0.0, 0.0, 0.0};
        _forEachFitPoint(set_, [&](const _FeatScanPoint<double>& point) {
            if (point.level < 1)
                return;
            const MathVector p = _coordinates(point);
            int nearest = 0;
            double nearestDistance = std::numeric_limits<double>::infinity();
            for (int f = 0; f < 3; ++f) {
                const double d = std::abs(faces_[f].getNormal().dot(p - _vectorOf(faces_[f].getPoint())));
                if (d < nearestDistance) {
                    nearestDistance = d;
                    nearest = f;
                }
            }
            if (nearestDistance <= band)
                reach[nearest] = std::max(reach[nearest], away[nearest].dot(p - _vectorOf(vertex_)));
        });
        double radius = patchRadius_;
        for (int f = 0; f < 3; ++f)
            radius = std::min(radius, reach[f] / radiiPerReach[f]);
        return radius;
    }

    // The patch's points are selected again (a fit before may have set some aside) on the walk that sums
    // the face's first plane with the residuals the fits before left in them. The fit leaves its outliers
    // set aside: the next walk that reads a level selects again.
    void fitFaceOnPatch(_FitPointView& patch, _GeoPlane<double>& face) {
        _PlaneStepSums firstStep(kSelected, _planeFitThresholdOrSystem(threshold_));
        _forEachFitPoint(patch.set(), [&](_FeatScanPoint<double>& point) {
            point.level = kSelected;
            firstStep.take(point);
        });
        try {
            _robustFitPlane(patch.set(), face, statistics_, kSelected, threshold_, &firstStep,
                            _OutlierLevels::Leave);
        } catch (const EFeatExceededFitThreshold&) {
            throw EFeatFeatureNotFound(kFaceNotFound);
        } catch (const EFeatPlaneFitInsufficientData&) {
            throw EFeatFeatureNotFound(kFaceNotFound);
        }
    }

    _ScanSet<double>& set_;
    const double threshold_;
    const double patchRadius_ = FeatAlgorithmParameters::instance()->getCornerRefPatchRadius();
    const double convergeTolerance_ = FeatAlgorithmParameters::instance()->getCornerCenterConvergeTol();
    _GeoPlane<double> faces_[3];
    _FitPointView patches_[3]; // each face's patch, in walk order
    // Where each scan line's points end in each patch, on the lines that gave it any.
    struct PatchLine {
        std::size_t end;
        const _ScanLine<double>* line;
    };
    std::vector<PatchLine> patchLines_[3];
    MathStat<double> statistics_; // every plane fit writes here; nothing keeps it
    _GeoPoint<double> vertex_;
    _GeoPoint<double> previousVertex_;
    MathVector meanNormal_;
    double lineNoise_ = -1.0; // read on first need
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
