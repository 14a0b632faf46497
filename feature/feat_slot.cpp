/*
 * Holds the sizes and long axis shared by the round and square slot records and checks them on
 * construction and in the setters. markSearchRegion labels scan-set points in up to three volumes
 * in turn, and each pass works on the levels the one before left. writeSlotAttributes and
 * readSlotAttributes give subclasses one block holding the common attributes, direction, Length,
 * Width and Extrusion, in that order.
 */
#include "feature/feat_slot.h"

#include <algorithm>

#include "core/geo_cylinder_open.h"
#include "core/geo_cylinder_open_vol.h"
#include "core/geo_line.h"
#include "core/geo_plane_box_vol.h"
#include "core/scan_set.h"
#include "feature/feat_text.h"
#include "fit/point_labelling.h"

namespace ZELM {

namespace {
constexpr char kDegenerateDirection[] = "Cannot accept degenerate vector as slot direction";
constexpr char kNegativeLength[] = "Slot length must be greater or equal to zero";
constexpr char kNegativeWidth[] = "Slot width must be greater or equal to zero";
} // namespace

template <class T>
_FeatSlot<T>::_FeatSlot(std::string key, const _GeoPoint<T>& location, const MathVector& orientation,
                        const MathVector& direction, T length, T width)
    : _FeatCommon<T>(std::move(key), location, orientation),
      length_(nonNegativeOr<EFeatNegativeLength>(length, kNegativeLength)),
      width_(nonNegativeOr<EFeatNegativeWidth>(width, kNegativeWidth)),
      direction_(
          this->template normalizedOr<EFeatDegenerateDirectionVector>(direction, kDegenerateDirection)) {}

template <class T> void _FeatSlot<T>::setDirection(const MathVector& direction) {
    direction_ = this->template normalizedOr<EFeatDegenerateDirectionVector>(direction, kDegenerateDirection);
    this->notifyVector(direction_, FeatMask::DirectionX, FeatMask::DirectionY, FeatMask::DirectionZ);
}

template <class T>
int _FeatSlot<T>::markSearchRegion(_ScanSet<T>& scanSet, int candidateLevel, int regionLevel) const {
    // The ends are searched at least this far beyond half the length, even when the stored
    // extrusion is smaller.
    constexpr double kLeastExtrusion = 300.0;
    // The band about the nominal plane is used only for a positive deviation limit; a zero or
    // negative limit skips this pass.
    if (this->refSurfaceDeviationLimit_ > 0) {
        const _GeoPlaneBoxVol<T> band(_GeoPlane<T>(this->location_, this->orientation_),
                                      this->refSurfaceDeviationLimit_);
        _labelPointsInVolume(scanSet, band, false, candidateLevel, regionLevel, candidateLevel, false);
    }
    const T searchRadius = this->searchRadius_;
    // The negated test also returns early for a NaN radius; in that case only the band pass, if
    // any, has run.
    if (!(searchRadius > 0)) {
        return 0;
    }
    const _GeoCylinderOpenVol<T> alongSlot(
        _GeoCylinderOpen<T>(_GeoLine<T>(this->location_, direction_), std::max(width_ / 2, searchRadius)));
    _labelPointsInVolume(scanSet, alongSlot, false, regionLevel, regionLevel, candidateLevel, false);
    // Example: length 40, width 10, extrusion 0 and search radius 3 give 20 + 300 + 3 − 5 = 318.
    const T reach = length_ / 2 + std::max(extrusion_, T(kLeastExtrusion)) + searchRadius - width_ / 2;
    // The slab is set about the plane through the location normal to the slot direction, so it
    // bounds points along the long axis by the reach.
    const _GeoPlaneBoxVol<T> betweenEnds(_GeoPlane<T>(this->location_, direction_), reach);
    _labelPointsInVolume(scanSet, betweenEnds, true, regionLevel, candidateLevel, candidateLevel, true);
    // The result is 0 on every path.
    return 0;
}

template <class T> void _FeatSlot<T>::setLength(T length) {
    length_ = nonNegativeOr<EFeatNegativeLength>(length, kNegativeLength);
    // Observers receive the checked length under LengthMask (2048); width and extrusion follow the
    // same pattern with their own masks.
    this->notifyChange(length_, LengthMask);
}

template <class T> void _FeatSlot<T>::setWidth(T width) {
    width_ = nonNegativeOr<EFeatNegativeWidth>(width, kNegativeWidth);
    this->notifyChange(width_, WidthMask);
}

template <class T> void _FeatSlot<T>::setExtrusion(T extrusion) {
    extrusion_ =
        nonNegativeOr<EFeatNegativeExtrusion>(extrusion, "Slot extrusion must be greater or equal to zero");
    this->notifyChange(extrusion_, ExtrusionMask);
}

template <class T> void _FeatSlot<T>::writeSlotAttributes(std::ostream& os) const {
    this->writeCommonAttributes(os);
    writeFeatVector(os, direction_);
    writeFeatScalar(os, "Length", length_);
    writeFeatScalar(os, "Width", width_);
    writeFeatScalar(os, "Extrusion", extrusion_);
}

template <class T> void _FeatSlot<T>::readSlotAttributes(std::istream& is) {
    readStage<EFeatIOSlotNotRead>("Cannot read FeatSlot common attributes from stream",
                                  [&] { this->readCommonAttributes(is); });
    readStage<EFeatIOSlotNotRead>("Cannot read FeatSlot-specific attributes from stream", [&] {
        // The fields are assigned directly, without the setters' checks or notifications.
        readFeatVector(is, direction_);
        length_ = readFeatDouble(is, "Length");
        width_ = readFeatDouble(is, "Width");
        extrusion_ = readFeatDouble(is, "Extrusion");
    });
}

template class _FeatSlot<double>;

} // namespace ZELM
