#pragma once

#include "feature/feat_common.h"

namespace ZELM {

// Sphere: centre in the location, no orientation of its own in the tagged text.
template <class T> class _FeatSphere : public _FeatCommon<T> {
public:
    static constexpr unsigned short RadiusMask = 256;

    _FeatSphere() : _FeatCommon<T>(FeatKey::Sphere) {}
    _FeatSphere(const _FeatSphere&) = default;

    std::unique_ptr<_FeatCommon<T>> extract(const _ScanSet<T>& scanSet) override;
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;

    T getRadius() const { return radius_; }
    void setRadius(T radius);

private:
    T radius_ = 0;
};

extern template class _FeatSphere<double>;

} // namespace ZELM
