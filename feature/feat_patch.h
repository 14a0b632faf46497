#pragma once

#include "feature/feat_common.h"

namespace ZELM {

// Surface patch: a location on a surface and its normal.
template <class T> class _FeatPatch : public _FeatCommon<T> {
public:
    _FeatPatch() : _FeatCommon<T>(FeatKey::Patch) {}
    _FeatPatch(const _GeoPoint<T>& location, const MathVector& orientation)
        : _FeatCommon<T>(FeatKey::Patch, location, orientation) {}
    _FeatPatch(const _FeatPatch&) = default;

    std::unique_ptr<_FeatCommon<T>> extract(const _ScanSet<T>& scanSet) override;
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;
};

extern template class _FeatPatch<double>;

} // namespace ZELM
