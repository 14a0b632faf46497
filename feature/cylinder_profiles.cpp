// The cylinder's profile operations: a sub-sampled circle fit to every profile in the frame of the current
// axis, the axis as a robust line through the circle centres, the radius as the mean distance of the
// points from the axis; and the frames a nominal's length keeps.
#include "feature/cylinder_profiles.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "core/geo_functions.h"
#include "core/scan_frame.h"
#include "errors/rv_exception.h"
#include "feature/feat_extraction.h"
#include "fit/feat_scan_point.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/line_fit.h"
#include "fit/new_fit_point.h"
#include "fit/plane_fit.h"
#include "fit/subsampled_circle_fit.h"
#include "fit/subsampled_line_fit.h"

namespace ZELM {

namespace {

constexpr const char* kNoProfileNearLocation =
    "Cylinder-fit: No scan line crosses the axis within half the length of the location.";

constexpr int kSelected = kCylinderSelected;

float planeFitThreshold() {
    return static_cast<float>(FeatSystemPlaneFitThreshold::instance()->getValue());
}

// The plane of one profile, or nothing when the profile has too few points or no solvable normal (its
// points lie on a line): a stale plane must not stand in for it.
std::optional<_GeoPlane<double>> framePlane(const _ScanLine<double>& line, int minLevel) {
    _GeoPlane<double> plane;
    try {
        if (_fitPlane(line, minLevel, planeFitThreshold(), plane) != 0) {
            return std::nullopt;
        }
    } catch (const EFeatPlaneFitInsufficientData&) {
        return std::nullopt;
    }
    return plane;
}

// Walks every line, even after a match, and keeps the first with any points, whatever their level.
// Returns nullptr when every line is empty. The const_cast is needed because the walk hands out
// const lines.
_ScanLine<double>* firstLineWithPoints(const _ScanSurface<double>& surface) {
    _ScanLine<double>* found = nullptr;
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        if (found == nullptr && !line.points.empty()) {
            found = const_cast<_ScanLine<double>*>(&line);
        }
    });
    return found;
}

// Rewrites every point of the surface in place, whatever its level. The surface reference is
// const, but the points sit behind pointers. Callers must apply the inverse transform afterwards
// to put the points back.
void moveSurfacePoints(const _ScanSurface<double>& surface, const MathMatrix& transform) {
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        for (_ScanPoint<double>* point : line.points) {
            _setCoordinates(*point, transform.apply(_coordinates(*point)));
        }
    });
}

// The selected points of one profile at a time, in fit points reused from profile to profile: the
// circle fit's sub-samples take points whatever their level, so points outside the selection (the search
// cylinder) must not be there at all.
class ProfileCopy {
public:
    ProfileCopy() = default;
    ProfileCopy(const ProfileCopy&) = delete;
    ProfileCopy& operator=(const ProfileCopy&) = delete;
    ~ProfileCopy() { line_.points.clear(); } // the storage owns the points

    _ScanLine<double>& fill(const _ScanLine<double>& source, int minLevel) {
        // The previous profile's pointers are dropped, but their slots stay in storage_. The slots
        // are reused by index, so storage_ only grows to the size of the largest profile seen.
        line_.points.clear();
        line_.IsRectified = source.IsRectified;
        _forEachFitPoint(source, [&](const _FeatScanPoint<double>& point) {
            if (point.level >= minLevel) {
                _FeatScanPoint<double>& copy = slot(line_.points.size());
                _setCoordinates(copy, _coordinates(point));
                copy.level = point.level;
                copy.residual = point.residual;
                line_.points.push_back(&copy);
            }
        });
        return line_;
    }

private:
    // The index is at most storage_.size(), because fill asks for slot(line_.points.size()) before
    // each push. At most one new slot is created per call.
    _FeatScanPoint<double>& slot(std::size_t index) {
        if (index == storage_.size()) {
            storage_.push_back(std::make_unique<_FeatScanPoint<double>>(_ScanPoint<double>()));
        }
        return *storage_[index];
    }

    std::vector<std::unique_ptr<_FeatScanPoint<double>>> storage_;
    _ScanLine<double> line_{0};
};

// The circle of one profile in the axis frame: the profile is flattened onto its own plane turned
// normal to the frame's z axis.
std::optional<_GeoCircle<double>> profileCircle(_ScanLine<double>& copy, int minLevel, double holeThreshold) {
    // A profile with no plane gives no circle: its points are never flattened or fitted.
    const std::optional<_GeoPlane<double>> plane = framePlane(copy, minLevel);
    if (!plane) {
        return std::nullopt;
    }
    // Setting every point's z to the plane point's z turns the circle fit into a fit in the
    // frame's x-y plane. Only the copy is changed; the surface's points keep their coordinates.
    const double z = plane->getPoint().z();
    for (_ScanPoint<double>* point : copy.points) {
        const MathVector p = _coordinates(*point);
        _setCoordinates(*point, MathVector(p.x, p.y, z));
    }
    _GeoCircle<double> circle;
    MathStat<double> statistics;
    try {
        _fitCircleSubsampled(copy, circle, statistics, minLevel,
                             static_cast<unsigned>(copy.points.size() / 3));
    } catch (const EFeatException&) {
        return std::nullopt;
    }
    // The negated comparison also rejects a NaN average error, which a plain > would let through.
    if (!(statistics.getAverageError() <= holeThreshold)) {
        return std::nullopt;
    }
    return circle;
}

// A profile whose plane holds the axis direction (the axis runs along the scan lines) crosses it nowhere.
bool crossesWithin(const _GeoLine<double>& axis, const _GeoPlane<double>& plane, double halfLength) {
    try {
        // A profile counts only if its plane meets the axis within halfLength of the axis point. A
        // parallel axis throws and counts as a miss.
        return _distance(_intersect(axis, plane), axis.getPoint()) <= halfLength;
    } catch (const EGeoLineParallelToPlane&) {
        return false;
    }
}

void appendCentre(_ScanLine<double>& centres, const _GeoPoint<double>& centre) {
    // Centres get level kSelected. The later line fit is called with kSelected as its level, so it
    // takes every centre.
    _appendFitPoint(centres, _newFitPointAt(centre, kSelected, 0.0f));
}

double distanceFromAxis(const _FeatScanPoint<double>& point, const _GeoPoint<double>& axisPoint,
                        const MathVector& direction, const ProjectionFunctor& projection) {
    const _GeoPoint<double> p = point.getPoint();
    return _distance(p, projection(axisPoint, direction, p));
}

} // namespace

_GeoPoint<double> _projectOntoAxis(const _GeoPoint<double>& axisPoint, const MathVector& direction,
                                   const _GeoPoint<double>& point) {
    // The direction is made a unit vector here, so callers may pass one of any length.
    return _projectPointLine(point, axisPoint, _constructorUnitVector(direction));
}

double _meanDistanceFromAxis(const _ScanSurface<double>& surface, int minLevel, double /*radius*/,
                             const _GeoPoint<double>& axisPoint, const MathVector& direction,
                             const ProjectionFunctor& projection) {
    double sum = 0.0;
    unsigned n = 0;
    _forEachSelectedPoint(surface, minLevel, [&](const _FeatScanPoint<double>& point) {
        sum += distanceFromAxis(point, axisPoint, direction, projection);
        ++n;
    });
    // With fewer than two selected points the result is 0, not the lone point's distance.
    return n < 2 ? 0.0 : sum / n;
}

// Deviations are measured from radius and shifted back by it when stored. For example, distances
// 10.1 and 9.9 with radius 10 give deviations ±0.1. The stored values are then: mean 10, largest
// 10.1, smallest 9.9, mean absolute 0.1, deviation sqrt(0.02/1) ≈ 0.141, largest absolute 0.1.
void _cylinderStatistics(const _ScanSurface<double>& surface, int minLevel, double radius,
                         const _GeoPoint<double>& axisPoint, const MathVector& direction,
                         const ProjectionFunctor& projection, MathStat<double>& statistics) {
    unsigned n = 0;
    double sum = 0.0, sumAbs = 0.0, sumSquares = 0.0;
    double largest = -INFINITY, smallest = INFINITY, largestAbs = 0.0;
    _forEachSelectedPoint(surface, minLevel, [&](const _FeatScanPoint<double>& point) {
        const double d = distanceFromAxis(point, axisPoint, direction, projection) - radius;
        ++n;
        sum += d;
        sumAbs += std::abs(d);
        sumSquares += d * d;
        largest = std::max(largest, d);
        smallest = std::min(smallest, d);
        largestAbs = std::max(largestAbs, std::abs(d));
    });
    // With one point or none, statistics keeps whatever the caller passed in.
    if (n <= 1) {
        return;
    }
    const double mean = sum / n;
    // Rounding can take the radicand of an exact fit a hair below zero.
    const double radicand = std::max(0.0, (sumSquares - n * mean * mean) / (n - 1));
    statistics = MathStat<double>(n, radius + mean, radius + largest, radius + smallest, sumAbs / n,
                                  std::sqrt(radicand), largestAbs);
}

// Only the first surface of the set is searched. Its frames' planes are fitted at level 1.
void _selectFramesAlongAxis(_ScanSet<double>& set, const _GeoLine<double>& axis, double halfLength) {
    const _ScanSurface<double>& first = *set.surfaces.front();
    auto kept = std::make_unique<_ScanSurface<double>>(0);
    for (ScanPosition pos = first.begin(); pos != first.end(); ++pos) {
        const _ScanFrame<double>* frame = first.at(pos.index());
        const std::optional<_GeoPlane<double>> plane = framePlane(*frame->getScanLine(), 1);
        if (!plane) {
            continue;
        }
        if (crossesWithin(axis, *plane, halfLength)) {
            auto copy = std::make_unique<_ScanFrame<double>>(*frame);
            // The unique_ptr is released only after addFrame returns, so if addFrame throws, the
            // copy is still freed.
            kept->addFrame(copy.get());
            copy.release();
        }
    }
    // Throws rather than leaving the set empty.
    if (kept->frames.empty())
        throw EFeatFeatureNotFound(kNoProfileNearLocation);
    kept->complete = 1;
    std::unique_ptr<_ScanSurface<double>> selected(_makeFeatScanSurface(*kept, kSelected));
    selected->complete = 1;
    // The set's previous surfaces are cleared before the selected surface takes their place, so
    // the set ends with exactly one surface.
    set.clear();
    set.surfaces.push_back(selected.get());
    selected.release();
}

void _cylinderStartAxis(const _ScanSurface<double>& surface, int minLevel, _GeoPlane<double>& firstPlane,
                        _GeoPlane<double>& lastPlane, _GeoLine<double>& axis) {
    // Each usable profile adds its plane's point. The first usable profile sets firstPlane, and
    // every later one overwrites lastPlane. With a single usable profile, lastPlane keeps the
    // caller's value.
    auto centroids = _newEmptyScanLine();
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        const std::optional<_GeoPlane<double>> plane = framePlane(line, minLevel);
        if (!plane) {
            return;
        }
        (centroids->points.empty() ? firstPlane : lastPlane) = *plane;
        appendCentre(*centroids, plane->getPoint());
    });
    const double lineThreshold = FeatSystemLineFitThreshold::instance()->getValue();
    _fitLineInRange(*centroids, centroids->points.begin(), centroids->points.end(), 1, lineThreshold, axis);
    // Centres the axis point between the axis' crossings of the first and last profile planes.
    axis.setPoint(_midPoint(_intersect(axis, firstPlane), _intersect(axis, lastPlane)));
}

int _fitCylinderToSurface(const _ScanSurface<double>& surface, int minLevel, const _GeoLine<double>& previous,
                          _GeoLine<double>& axis, double& radius, MathStat<double>& statistics,
                          _FeatIntermediateResult<double>& results) {
    const _ScanLine<double>* firstLine = firstLineWithPoints(surface);
    if (firstLine == nullptr) {
        return -1;
    }
    // The frame of the previous axis, x towards the first point.
    const _GeoPoint<double> origin = firstLine->points.front()->getPoint();
    // The frame has its origin at the previous axis point and z along the previous direction. x
    // points towards the first point's offset from that axis.
    const MathMatrix toAxisFrame =
        _frameTransform(previous.getPoint(), previous.getDirection(), origin - _project(origin, previous));
    const MathMatrix fromAxisFrame = toAxisFrame.inverse();
    const double holeThreshold = FeatSystemHoleFitThreshold::instance()->getValue();

    // From here until moveSurfacePoints below, the surface's points are in the axis frame, so
    // circle centres come out in frame coordinates and must be mapped back.
    moveSurfacePoints(surface, toAxisFrame);
    auto centres = _newEmptyScanLine();
    double radiusSum = 0.0;
    ProfileCopy copy;
    // Profiles whose plane or circle fails, or whose mean error exceeds the hole threshold, are
    // skipped. They add neither a centre nor a radius.
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        const std::optional<_GeoCircle<double>> circle =
            profileCircle(copy.fill(line, minLevel), minLevel, holeThreshold);
        if (!circle) {
            return;
        }
        radiusSum += circle->getRadius();
        const _GeoPoint<double> centre(fromAxisFrame.apply(circle->getCenter().getCoordinates()));
        appendCentre(*centres, centre);
        // One intermediate result is added per accepted circle: its centre in world coordinates.
        results.add(new _GeoPoint<double>(centre));
    });
    // This must come before the distance and statistics passes below. Those passes measure the
    // surface's points against the fitted axis in world coordinates.
    moveSurfacePoints(surface, fromAxisFrame);
    if (centres->points.empty()) {
        return -1;
    }

    _GeoLine<double> fitted;
    MathStat<double> lineStatistics;
    try {
        // Too few centres for a line is reported as -1 rather than thrown on.
        _fitLineSubsampled(*centres, fitted, lineStatistics, kSelected);
    } catch (const EFeatLineFitInsufficientData&) {
        return -1;
    }
    // Centres the axis point between the projections of the first and last centres, so it lies
    // amid the profiles.
    fitted.setPoint(_midPoint(_project(centres->points.front()->getPoint(), fitted),
                              _project(centres->points.back()->getPoint(), fitted)));

    const ProjectionFunctor projection(&_projectOntoAxis);
    // The circles' mean radius is replaced by the points' mean distance from the fitted axis. The
    // statistics below are measured against that distance.
    double meanRadius = radiusSum / static_cast<double>(centres->points.size());
    meanRadius = _meanDistanceFromAxis(surface, minLevel, meanRadius, fitted.getPoint(),
                                       fitted.getDirection(), projection);
    _cylinderStatistics(surface, minLevel, meanRadius, fitted.getPoint(), fitted.getDirection(), projection,
                        statistics);
    // axis and radius are written only on success. Every -1 return leaves them as the caller
    // passed them.
    axis = fitted;
    radius = meanRadius;
    return 0;
}

} // namespace ZELM
