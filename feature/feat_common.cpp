/*
 * Holds the state shared by every feature record: a nominal location, a unit orientation, a search
 * radius and a reference-surface band. Its setters check each value and then report every changed
 * component to the record's subject under its FeatMask bit. markSearchRegion turns the radius and
 * band into labelled volumes of a scan set. transformResultsInto hands result points to another
 * record after projecting them onto a plane. The common attribute block is written and read in one
 * fixed order, and the kinds' own read and write methods embed it before their own fields.
 */
#include "feature/feat_common.h"

#include <algorithm>
#include <utility>

#include "core/geo_cylinder_open.h"
#include "core/geo_cylinder_open_vol.h"
#include "core/geo_functions.h"
#include "core/geo_line.h"
#include "core/geo_plane_box_vol.h"
#include "errors/rv_exception.h"
#include "core/scan_set.h"
#include "feature/feat_text.h"
#include "fit/point_labelling.h"

namespace ZELM {

// Only the key is set; location, the orientation (0,0,1) and both limits keep their member
// defaults.
template <class T> _FeatCommon<T>::_FeatCommon(std::string key) : key_(std::move(key)) {}

// The orientation is stored normalised, so for example (0,0,2) is kept as (0,0,1).
template <class T>
_FeatCommon<T>::_FeatCommon(std::string key, const _GeoPoint<T>& location, const MathVector& orientation)
    : key_(std::move(key)), location_(location),
      orientation_(normalizedOr<EFeatDegenerateOrientationVector>(
          orientation, "Cannot accept degenerate vector as feature orientation")) {}

template <class T>
_FeatCommon<T>::_FeatCommon(const _FeatCommon& other)
    : key_(other.key_), location_(other.location_), orientation_(other.orientation_),
      searchRadius_(other.searchRadius_), refSurfaceDeviationLimit_(other.refSurfaceDeviationLimit_),
      storeProjectedResults_(other.storeProjectedResults_) {}

template <class T> _FeatCommon<T>& _FeatCommon<T>::operator=(const _FeatCommon& other) {
    key_ = other.key_;
    location_ = other.location_;
    orientation_ = other.orientation_;
    searchRadius_ = other.searchRadius_;
    refSurfaceDeviationLimit_ = other.refSurfaceDeviationLimit_;
    storeProjectedResults_ = other.storeProjectedResults_;
    return *this;
}

template <class T> _FeatCommon<T>::~_FeatCommon() = default;

// The base reports the orientation as its direction; the corner and edge kinds override this with
// their own direction member.
template <class T> MathVector _FeatCommon<T>::getDirection() const {
    return orientation_;
}

template <class T> void _FeatCommon<T>::setDirection(const MathVector& direction) {
    normalizedOr<EFeatDegenerateDirectionVector>(direction,
                                                 "Cannot accept degenerate vector as feature direction");
}

// A zero radius or a zero limit switches its volume off, so with both at zero no point is
// relabelled. The cylinder is open, with radius searchRadius_, around the line through the
// location along the orientation. The band is built on the plane through the location normal to
// the orientation. The return value is always 0.
template <class T>
int _FeatCommon<T>::markSearchRegion(_ScanSet<T>& scanSet, int candidateLevel, int regionLevel) const {
    const bool inCylinder = searchRadius_ > 0;
    const bool inBand = refSurfaceDeviationLimit_ > 0;
    if (inCylinder) {
        const _GeoCylinderOpenVol<T> cylinder(
            _GeoCylinderOpen<T>(_GeoLine<T>(location_, orientation_), searchRadius_));
        _labelPointsInVolume(scanSet, cylinder, false, candidateLevel, regionLevel, candidateLevel, false);
    }
    if (inBand) {
        const _GeoPlaneBoxVol<T> band(_GeoPlane<T>(location_, orientation_), refSurfaceDeviationLimit_);
        // After the cylinder only its inside is narrowed further; on its own the band selects from all
        // candidates.
        const int minimumLevel = inCylinder ? regionLevel : candidateLevel;
        _labelPointsInVolume(scanSet, band, false, minimumLevel, regionLevel, candidateLevel, false);
    }
    return 0;
}

// Because the base accepts every point, transformResultsInto keeps all projected points unless the
// target overrides this test.
template <class T> bool _FeatCommon<T>::isOnFeature(const _GeoPoint<T>&) const {
    return true;
}

template <class T>
void _FeatCommon<T>::transformResultsInto(_FeatCommon& target, const _GeoPlane<T>& plane,
                                          const _GeoPoint<T>& centre) {
    target.storeProjectedResults_ = storeProjectedResults_;
    for (const auto& entity : intermediateResult_.entities()) {
        // A dynamic_cast on a reference throws std::bad_cast, so every stored entity must be a
        // _GeoPoint.
        const auto& point = dynamic_cast<const _GeoPoint<T>&>(*entity);
        const _GeoPoint<T> projection = _project(point, plane);
        // The test always runs on the projection, even when the unprojected point is the one
        // stored.
        if (target.isOnFeature(projection)) {
            target.intermediateResult_.add(new _GeoPoint<T>(storeProjectedResults_ ? projection : point));
        }
    }
    // Points already held by the target are not cleared, so they are sorted together with the new
    // ones.
    target.intermediateResult_.sortByAngle(centre);

    // This record ends up with copies of the target's filtered and sorted points, so both records
    // hold the same points in the same order.
    intermediateResult_.clear();
    for (const auto& entity : target.intermediateResult_.entities()) {
        intermediateResult_.add(new _GeoPoint<T>(dynamic_cast<const _GeoPoint<T>&>(*entity)));
    }
}

// Each coordinate is reported under its own mask, even when it did not change.
template <class T> void _FeatCommon<T>::setLocation(const _GeoPoint<T>& location) {
    location_ = location;
    notifyChange(location_[0], FeatMask::LocationX);
    notifyChange(location_[1], FeatMask::LocationY);
    notifyChange(location_[2], FeatMask::LocationZ);
}

// Normalising comes first, so observers see unit components and a degenerate vector raises before
// anything is stored or reported.
template <class T> void _FeatCommon<T>::setOrientation(const MathVector& orientation) {
    orientation_ = normalizedOr<EFeatDegenerateOrientationVector>(
        orientation, "Cannot accept degenerate vector as feature orientation");
    notifyVector(orientation_, FeatMask::OrientationX, FeatMask::OrientationY, FeatMask::OrientationZ);
}

// Zero passes. A value such as -1 or NaN raises EFeatNegativeSearchRadius and leaves the old
// radius in place, because the assignment only happens once the check returns.
template <class T> void _FeatCommon<T>::setSearchRadius(T searchRadius) {
    searchRadius_ = nonNegativeOr<EFeatNegativeSearchRadius>(
        searchRadius, "SearchRadius value must be greater or equal to zero");
    notifyChange(searchRadius_, FeatMask::SearchRadius);
}

template <class T> void _FeatCommon<T>::setRefSurfaceDeviationLimit(T limit) {
    refSurfaceDeviationLimit_ = nonNegativeOr<EFeatNegativeRefSurfaceDeviationLimit>(
        limit, "Reference surface deviation limit must be greater or equal to zero");
    notifyChange(refSurfaceDeviationLimit_, FeatMask::RefSurfaceDeviationLimit);
}

template <class T>
void _FeatCommon<T>::notifyVector(const MathVector& v, unsigned short maskX, unsigned short maskY,
                                  unsigned short maskZ) {
    notifyChange(v.x, maskX);
    notifyChange(v.y, maskY);
    notifyChange(v.z, maskZ);
}

// Example: with entries for axes 0, 1 and 2, setting axis 1 erases it and appends it again, giving
// the order 0, 2, 1 and returning 3. A new axis is simply appended.
template <class T> int _FeatCommon<T>::setAxisStatistics(int axis, const MathStat<T>& statistics) {
    const auto entry = std::find_if(axisStatistics_.begin(), axisStatistics_.end(),
                                    [axis](const FeatAxisStatistics<T>& e) { return e.axis == axis; });
    if (entry != axisStatistics_.end()) {
        axisStatistics_.erase(entry);
    }
    axisStatistics_.push_back(FeatAxisStatistics<T>{statistics, axis});
    return static_cast<int>(axisStatistics_.size());
}

// The returned reference points into the vector, so a later setAxisStatistics may invalidate it.
template <class T> const MathStat<T>& _FeatCommon<T>::getAxisStatistics(int axis) const {
    for (const FeatAxisStatistics<T>& entry : axisStatistics_) {
        if (entry.axis == axis) {
            return entry.statistics;
        }
    }
    throw EFeatAxisStatisticsNotFound();
}

// Writes the location, the orientation and SearchRadius, then RefSurfaceDeviationLimit only when
// the format level is non-zero.
template <class T> void _FeatCommon<T>::writeCommonAttributes(std::ostream& os) const {
    writeFeatPoint(os, location_);
    writeFeatVector(os, orientation_);
    writeFeatScalar(os, "SearchRadius", searchRadius_);
    if (featFormatLevel() != 0) {
        writeFeatScalar(os, "RefSurfaceDeviationLimit", refSurfaceDeviationLimit_);
    }
}

// Reads in the same order as the write. lookAheadFor lets a block written at format level 0, which
// has no limit, load with a limit of 0. Fields are assigned directly, so observers are not
// notified.
template <class T> void _FeatCommon<T>::readCommonAttributes(std::istream& is) {
    readStage<EFeatIOLocationNotRead>("Cannot read feature location from stream",
                                      [&] { readFeatPoint(is, location_); });
    readStage<EFeatIOVectorNotRead>("Cannot read feature orientation from stream",
                                    [&] { readFeatVector(is, orientation_); });
    readStage<EFeatIOSearchRadiusNotRead>("Cannot read feature search radius from stream",
                                          [&] { searchRadius_ = readFeatDouble(is, "SearchRadius"); });
    readStage<EFeatIORefSurfDevLimitNotRead>(
        "Cannot read feature reference surface deviation limit from stream", [&] {
            refSurfaceDeviationLimit_ = lookAheadFor(is, "RefSurfaceDeviationLimit")
                                            ? readFeatDouble(is, "RefSurfaceDeviationLimit")
                                            : T(0);
        });
}

// Only double is instantiated, which matches the extern declaration in the header.
template class _FeatCommon<double>;

} // namespace ZELM
