/*
 * Implements the cylinder record, whose axis is the common orientation and whose own fields are a
 * non-negative radius and length. Changes of direction go through setOrientation, and its
 * degenerate-vector error is renamed for the cylinder. Writing adds Radius and Length after the
 * common block, in the order that read expects.
 */
#include "feature/feat_cylinder.h"

#include "feature/feat_text.h"

namespace ZELM {

namespace {
constexpr char kTag[] = "FeatCylinder";
constexpr char kNegativeRadius[] = "Cylinder radius must be greater or equal to zero";
constexpr char kNegativeLength[] = "Cylinder length must be greater or equal to zero";
} // namespace

template <class T>
_FeatCylinder<T>::_FeatCylinder(const _GeoPoint<T>& location, const MathVector& direction, T radius, T length)
    : _FeatCommon<T>(FeatKey::Cylinder) {
    // Radius and length are checked before the location and direction are set, so a negative value
    // raises before any notification.
    radius_ = nonNegativeOr<EFeatNegativeRadius>(radius, kNegativeRadius);
    length_ = nonNegativeOr<EFeatNegativeLength>(length, kNegativeLength);
    this->setLocation(location);
    setDirection(direction);
}

// Example: the direction (0,0,0) fails normalisation in setOrientation and comes out as
// EFeatDegenerateDirectionVector, with the orientation unchanged.
template <class T> void _FeatCylinder<T>::setDirection(const MathVector& direction) {
    try {
        this->setOrientation(direction);
    } catch (const EFeatDegenerateOrientationVector&) {
        throw EFeatDegenerateDirectionVector("Cannot accept degenerate vector as cylinder direction");
    }
}

template <class T> void _FeatCylinder<T>::setRadius(T radius) {
    radius_ = nonNegativeOr<EFeatNegativeRadius>(radius, kNegativeRadius);
    this->notifyChange(radius_, RadiusMask);
}

template <class T> void _FeatCylinder<T>::setLength(T length) {
    length_ = nonNegativeOr<EFeatNegativeLength>(length, kNegativeLength);
    this->notifyChange(length_, LengthMask);
}

template <class T> void _FeatCylinder<T>::write(std::ostream& os) const {
    writeFeatStartTag(os, kTag);
    this->writeCommonAttributes(os);
    writeFeatScalar(os, "Radius", radius_);
    writeFeatScalar(os, "Length", length_);
    writeFeatEndTag(os, kTag);
}

template <class T> void _FeatCylinder<T>::read(std::istream& is) {
    readFeatStartTag(is, kTag);
    readStage<EFeatIOCylinderNotRead>("Cannot read FeatCylinder common attributes from stream",
                                      [&] { this->readCommonAttributes(is); });
    readStage<EFeatIOCylinderNotRead>("Cannot read FeatCylinder-specific attributes from stream", [&] {
        // Both values are assigned directly, without the setters' non-negative check or
        // notification.
        radius_ = readFeatDouble(is, "Radius");
        length_ = readFeatDouble(is, "Length");
    });
    readFeatEndTag(is, kTag);
}

template class _FeatCylinder<double>;

} // namespace ZELM
