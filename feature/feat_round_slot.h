#pragma once

#include "feature/feat_slot.h"

namespace ZELM {

// Slot with round ends; FitOption picks the slot fit: 0 parallel edges, 1 all edges.
template <class T> class _FeatRoundSlot : public _FeatSlot<T> {
public:
    static constexpr unsigned short RadiusMask = 16384;

    _FeatRoundSlot() : _FeatSlot<T>(FeatKey::RoundSlot) {}
    _FeatRoundSlot(const _GeoPoint<T>& location, const MathVector& orientation, const MathVector& direction,
                   T length, T width, T radius);
    _FeatRoundSlot(const _FeatRoundSlot&) = default;

    std::unique_ptr<_FeatCommon<T>> extract(const _ScanSet<T>& scanSet) override;
    // Within the fit thresholds of the outline; a negative inner size leaves the inner region empty.
    bool isOnFeature(const _GeoPoint<T>& point) const override;
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;

    T getRadius() const { return radius_; }
    int getFitOption() const { return fitOption_; }
    void setRadius(T radius);
    void setFitOption(int fitOption);

private:
    T radius_ = 0;
    int fitOption_ = 0;
};

extern template class _FeatRoundSlot<double>;

} // namespace ZELM
