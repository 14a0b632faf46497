#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "core/geo_plane.h"
#include "core/geo_point.h"
#include "core/math_stat.h"
#include "core/math_vector.h"
#include "feature/feat_axis_statistics.h"
#include "feature/feat_intermediate_result.h"
#include "feature/feat_subject.h"

namespace ZELM {

template <class T> class _ScanSet;

// Change masks of the common members; kinds number their own members from 256 up.
namespace FeatMask {
inline constexpr unsigned short LocationX = 1;
inline constexpr unsigned short LocationY = 2;
inline constexpr unsigned short LocationZ = 4;
inline constexpr unsigned short OrientationX = 8;
inline constexpr unsigned short OrientationY = 16;
inline constexpr unsigned short OrientationZ = 32;
inline constexpr unsigned short RefSurfaceDeviationLimit = 64;
inline constexpr unsigned short SearchRadius = 128;
inline constexpr unsigned short DirectionX = 256;
inline constexpr unsigned short DirectionY = 512;
inline constexpr unsigned short DirectionZ = 1024;
} // namespace FeatMask

// Feature keys: code that handles several kinds compares the key, then casts to the kind's class.
namespace FeatKey {
inline constexpr char Hole[] = "<FeatHoleKey/>"; // also the hex hole's
inline constexpr char RoundSlot[] = "<FeatRoundSlotKey/>";
inline constexpr char SquareSlot[] = "<FeatSquareSlotKey/>";
inline constexpr char Cylinder[] = "<FeatCylinderKey/>";
inline constexpr char Sphere[] = "<FeatSphereKey/>";
inline constexpr char Corner[] = "<FeatCornerKey/>";
inline constexpr char STypeCorner[] = "<FeatSTypeCornerKey/>";
inline constexpr char VertexCorner[] = "<FeatVertexCornerKey/>";
inline constexpr char Edge[] = "<FeatEdgeKey/>";
inline constexpr char FixtureEdge[] = "<FeatFixtureEdgeKey/>";
inline constexpr char EdgeRefPair[] = "<FeatEdgeRefPairKey/>";
inline constexpr char GapFlush[] = "<FeatGapFlushKey/>";
inline constexpr char Patch[] = "<FeatPatchKey/>";
inline constexpr char MinRange[] = "<FeatMinRangeKey/>";
inline constexpr char LineRange[] = "<FeatLineRangeKey/>";
} // namespace FeatKey

// Base of every feature record: the nominal (before extraction) or measured (after) description of a
// feature, its observers, the fit statistics of its extraction and the result points found on the way.
template <class T> class _FeatCommon {
public:
    explicit _FeatCommon(std::string key);
    // Raises EFeatDegenerateOrientationVector for an orientation that cannot be normalised.
    _FeatCommon(std::string key, const _GeoPoint<T>& location, const MathVector& orientation);
    // The copy has no observers, statistics or result points.
    _FeatCommon(const _FeatCommon& other);
    // Copies the same members as the copy; the target keeps its observers, statistics and result points.
    _FeatCommon& operator=(const _FeatCommon& other);

    virtual ~_FeatCommon();
    // Fits the feature in the scan set; the new record belongs to the caller.
    virtual std::unique_ptr<_FeatCommon> extract(const _ScanSet<T>& scanSet) = 0;
    virtual MathVector getDirection() const;
    virtual void setDirection(const MathVector& direction);
    virtual void write(std::ostream& os) const = 0;
    virtual void read(std::istream& is) = 0;
    virtual int markSearchRegion(_ScanSet<T>& scanSet, int candidateLevel, int regionLevel) const;
    virtual bool isOnFeature(const _GeoPoint<T>& point) const;
    virtual void transformResultsInto(_FeatCommon& target, const _GeoPlane<T>& plane,
                                      const _GeoPoint<T>& centre);

    const std::string& getKey() const { return key_; }
    const _GeoPoint<T>& getLocation() const { return location_; }
    const MathVector& getOrientation() const { return orientation_; }
    T getSearchRadius() const { return searchRadius_; }
    T getRefSurfaceDeviationLimit() const { return refSurfaceDeviationLimit_; }
    bool getStoreProjectedResults() const { return storeProjectedResults_; }

    void setLocation(const _GeoPoint<T>& location);
    void setOrientation(const MathVector& orientation);
    void setSearchRadius(T searchRadius);
    void setRefSurfaceDeviationLimit(T limit);
    void setStoreProjectedResults(bool store) { storeProjectedResults_ = store; }

    _FeatSubject<T>& getSubject() { return subject_; }
    _FeatIntermediateResult<T>& getIntermediateResult() { return intermediateResult_; }
    const _FeatIntermediateResult<T>& getIntermediateResult() const { return intermediateResult_; }

    // Replaces the entry of the key (moving it to the end); returns the number of entries.
    int setAxisStatistics(int axis, const MathStat<T>& statistics);
    // Raises EFeatAxisStatisticsNotFound for a key without entry.
    const MathStat<T>& getAxisStatistics(int axis) const;
    const std::vector<FeatAxisStatistics<T>>& getAxisStatisticsList() const { return axisStatistics_; }

protected:
    void notifyChange(T value, unsigned short mask) { subject_.notify(value, mask); }
    void notifyVector(const MathVector& v, unsigned short maskX, unsigned short maskY, unsigned short maskZ);

    // Normalised copy of v; a vector shorter than the normalisation tolerance (or NaN) raises Error.
    template <class Error> static MathVector normalizedOr(const MathVector& v, const char* description);

    // Tagged text of the block that every kind but the sphere starts with.
    void writeCommonAttributes(std::ostream& os) const;
    void readCommonAttributes(std::istream& is);

    std::string key_;
    _GeoPoint<T> location_;
    MathVector orientation_{0.0, 0.0, 1.0};
    T searchRadius_ = 0;
    T refSurfaceDeviationLimit_ = 0;
    bool storeProjectedResults_ = true;
    _FeatSubject<T> subject_;
    std::vector<FeatAxisStatistics<T>> axisStatistics_;
    _FeatIntermediateResult<T> intermediateResult_;
};

template <class T>
template <class Error>
MathVector _FeatCommon<T>::normalizedOr(const MathVector& v, const char* description) {
    MathVector unit = v;
    try {
        unit.normalize();
    } catch (const EMathZeroVector&) {
        throw Error(description);
    }
    return unit;
}

// Validation shared by setters of lengths: NaN fails as a negative value does.
template <class Error, class T> T nonNegativeOr(T value, const char* description) {
    if (!(value >= T(0))) {
        throw Error(description);
    }
    return value;
}

extern template class _FeatCommon<double>;

} // namespace ZELM
