#pragma once

#include "feature/feat_common.h"

namespace ZELM {

// Common part of the round and square slot: sizes and the long axis of the opening.
template <class T> class _FeatSlot : public _FeatCommon<T> {
public:
    static constexpr unsigned short LengthMask = 2048;
    static constexpr unsigned short WidthMask = 4096;
    static constexpr unsigned short ExtrusionMask = 8192;

    MathVector getDirection() const override { return direction_; }
    void setDirection(const MathVector& direction) override;
    // The sheet about the nominal plane, narrowed to a cylinder along the slot and cut off beyond its
    // ends when the record has a search radius.
    int markSearchRegion(_ScanSet<T>& scanSet, int candidateLevel, int regionLevel) const override;

    T getLength() const { return length_; }
    T getWidth() const { return width_; }
    T getExtrusion() const { return extrusion_; }
    void setLength(T length);
    void setWidth(T width);
    void setExtrusion(T extrusion);

protected:
    explicit _FeatSlot(std::string key) : _FeatCommon<T>(std::move(key)) {}
    _FeatSlot(std::string key, const _GeoPoint<T>& location, const MathVector& orientation,
              const MathVector& direction, T length, T width);
    _FeatSlot(const _FeatSlot&) = default;

    // Block C, direction, "Length", "Width", "Extrusion".
    void writeSlotAttributes(std::ostream& os) const;
    void readSlotAttributes(std::istream& is);

    T length_ = 0;
    T width_ = 0;
    T extrusion_ = 0;
    MathVector direction_{1.0, 0.0, 0.0};
};

extern template class _FeatSlot<double>;

} // namespace ZELM
