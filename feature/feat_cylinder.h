/*
 * Declares the cylinder record, with its own radius and length fields and their change masks.
 */
#pragma once

#include "feature/feat_common.h"

namespace ZELM {

// Cylinder: its axis is the record's orientation, so setDirection turns the orientation.
template <class T> class _FeatCylinder : public _FeatCommon<T> {
public:
    // Kind masks start at 256 and may share values with DirectionX and DirectionY, because the
    // cylinder reports its axis under the orientation masks.
    static constexpr unsigned short RadiusMask = 256;
    static constexpr unsigned short LengthMask = 512;

    _FeatCylinder() : _FeatCommon<T>(FeatKey::Cylinder) {}
    _FeatCylinder(const _GeoPoint<T>& location, const MathVector& direction, T radius, T length);
    _FeatCylinder(const _FeatCylinder&) = default;

    std::unique_ptr<_FeatCommon<T>> extract(const _ScanSet<T>& scanSet) override;
    void setDirection(const MathVector& direction) override;
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;

    T getLength() const { return length_; }
    T getRadius() const { return radius_; }
    void setRadius(T radius);
    void setLength(T length);

private:
    T length_ = 0;
    T radius_ = 0;
};

extern template class _FeatCylinder<double>;

} // namespace ZELM
