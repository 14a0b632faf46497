#pragma once

#include "feature/feat_slot.h"

namespace ZELM {

// Slot with square ends.
template <class T> class _FeatSquareSlot : public _FeatSlot<T> {
public:
    _FeatSquareSlot() : _FeatSlot<T>(FeatKey::SquareSlot) {}
    _FeatSquareSlot(const _GeoPoint<T>& location, const MathVector& orientation, const MathVector& direction,
                    T length, T width)
        : _FeatSlot<T>(FeatKey::SquareSlot, location, orientation, direction, length, width) {}
    _FeatSquareSlot(const _FeatSquareSlot&) = default;

    std::unique_ptr<_FeatCommon<T>> extract(const _ScanSet<T>& scanSet) override;
    // Within the fit thresholds of the outline; a negative inner size leaves the inner region empty.
    bool isOnFeature(const _GeoPoint<T>& point) const override;
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;
};

extern template class _FeatSquareSlot<double>;

} // namespace ZELM
