#pragma once

#include "feature/feat_common.h"

namespace ZELM {

// Gap and flush between two panels; the direction runs along the gap.
template <class T> class _FeatGapFlush : public _FeatCommon<T> {
public:
    static constexpr unsigned short ExtrusionMask = 8192;

    _FeatGapFlush() : _FeatCommon<T>(FeatKey::GapFlush) {}
    _FeatGapFlush(const _GeoPoint<T>& location, const MathVector& orientation, const MathVector& direction,
                  T gap, T flush);
    _FeatGapFlush(const _FeatGapFlush&) = default;

    std::unique_ptr<_FeatCommon<T>> extract(const _ScanSet<T>& scanSet) override;
    MathVector getDirection() const override { return direction_; }
    void setDirection(const MathVector& direction) override;
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;
    // True for a point on either border: half a gap from the middle plane across the direction.
    bool isOnFeature(const _GeoPoint<T>& point) const override;

    T getGap() const { return gap_; }
    T getFlush() const { return flush_; }
    T getExtrusion() const { return extrusion_; }
    void setExtrusion(T extrusion);

private:
    MathVector direction_{1.0, 0.0, 0.0};
    T gap_ = 0;
    T flush_ = 0;
    T extrusion_ = 0;
};

extern template class _FeatGapFlush<double>;

} // namespace ZELM
