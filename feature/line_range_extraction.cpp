// Line range extraction: the scan points within a tolerance of the nominal line, the tolerance widened
// step by step until some are found; the one nearest the line, projected onto it.
#include <limits>
#include <memory>
#include <vector>

#include "core/geo_functions.h"
#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/geo_plane_box_vol.h"
#include "core/scan_line.h"
#include "core/scan_position.h"
#include "core/scan_set.h"
#include "errors/rv_exception.h"
#include "feature/feat_extraction.h"
#include "feature/feat_line_range.h"
#include "feature/feat_result_record.h"
#include "fit/feat_scan_point.h"
#include "fit/fit_point_walk.h"
#include "fit/line_spacing.h"
#include "fit/point_labelling.h"
#include "fit/point_spacing.h"

namespace ZELM {

namespace {

constexpr int kSelected = 100;
constexpr double kToleranceGrowth = 1.2;
// Each pass multiplies the tolerance by 1.2 and stops before it reaches three times the base; with
// a base of 0.5 the passes run 0.5, 0.6, 0.72, 0.864, 1.037, 1.244 and 1.493, and the next, 1.79,
// is past 1.5.
constexpr double kToleranceLimit = 3.0; // in base tolerances: seven passes, the last at 2.985984

// The distance from the point to its foot on the line.
double distanceFromLine(const _GeoPoint<double>& point, const _GeoLine<double>& line) {
    return _distance(point, _project(point, line));
}

// The selected points of the first surface within the tolerance of the line, in walking order.
void collectCandidates(const _ScanSurface<double>& surface, const _GeoLine<double>& line, double tolerance,
                       std::vector<_GeoPoint<double>>& candidates) {
    // Each widening pass walks every scan line of the surface again from its start.
    for (ScanPosition pos = surface.begin(); pos != surface.end(); ++pos) {
        const _ScanLine<double>& scanLine = *surface.at(pos.index())->getScanLine();
        for (_ScanPoint<double>* point : scanLine.points) {
            if (_fitPoint(point).level >= kSelected &&
                !(distanceFromLine(point->getPoint(), line) > tolerance)) {
                candidates.push_back(point->getPoint());
            }
        }
    }
}

std::vector<_GeoPoint<double>> findCandidates(const _ScanSet<double>& set, const _GeoLine<double>& line,
                                              double baseTolerance) {
    std::vector<_GeoPoint<double>> candidates;
    // With no surface there are no candidates, and extract reports the feature as not found.
    if (set.surfaces.empty()) {
        return candidates;
    }
    // The loop ends at the first pass that finds any point, so all candidates come from one
    // tolerance.
    for (double t = baseTolerance; candidates.empty() && t < kToleranceLimit * baseTolerance;
         t *= kToleranceGrowth) {
        // Only the first surface is searched; points on any other surface never count.
        collectCandidates(*set.surfaces.front(), line, t, candidates);
    }
    return candidates;
}

// The candidate nearest the line, the last of equally near ones.
_GeoPoint<double> nearestCandidate(const std::vector<_GeoPoint<double>>& candidates,
                                   const _GeoLine<double>& line) {
    // Starting at infinity lets the first candidate always be taken; an empty list returns a
    // default point, which extract never reaches because it throws first.
    double best = std::numeric_limits<double>::infinity();
    _GeoPoint<double> nearest;
    for (const _GeoPoint<double>& candidate : candidates) {
        const double distance = distanceFromLine(candidate, line);
        if (distance <= best) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

} // namespace

template <class T> std::unique_ptr<_FeatCommon<T>> _FeatLineRange<T>::extract(const _ScanSet<T>& scanSet) {
    return _runExtraction(_makeExtractionScratch(scanSet), [&](FeatScratch<_ScanSet<T>>& scratch) {
        const _ScanSet<T>& set = scratch.get();
        const double pointSpacing = _computePointSpacing(set);
        const double lineSpacing = _computeLineSpacing(set);
        // Without a positive search radius no labelling happens here, and points keep the levels
        // they already have.
        if (this->searchRadius_ > 0) {
            const _GeoPlaneBoxVol<T> band(_GeoPlane<T>(this->location_, line_.getDirection()),
                                          this->searchRadius_);
            _labelPointsInVolume(set, band, false, 1, kSelected, 1, false);
        }
        const double baseTolerance = 0.5 * (lineSpacing > pointSpacing ? lineSpacing : pointSpacing);
        const std::vector<_GeoPoint<T>> candidates = findCandidates(set, line_, baseTolerance);
        if (candidates.empty()) {
            throw EFeatFeatureNotFound("LineRange: No intersection point found.");
        }
        scratch.release();
        // Projecting the nearest candidate puts the reported location on the nominal line itself.
        const _GeoPoint<T> location = _project(nearestCandidate(candidates, line_), line_);
        return std::unique_ptr<_FeatCommon<T>>(_newResultRecord<_FeatLineRange<T>>(location, line_));
    });
}

// Only the double form is instantiated, matching the helpers above, which take double.
template std::unique_ptr<_FeatCommon<double>> _FeatLineRange<double>::extract(const _ScanSet<double>&);

} // namespace ZELM
