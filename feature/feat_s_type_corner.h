/*
 * Declares the S-type corner, which keeps the corner's data unchanged. Its constructors only fix
 * the key to STypeCorner, and it overrides extraction and the stream methods.
 */
#pragma once

#include "feature/feat_corner.h"

namespace ZELM {

// S-shaped corner: the corner's members under a key of its own.
template <class T> class _FeatSTypeCorner : public _FeatCorner<T> {
public:
    _FeatSTypeCorner() : _FeatCorner<T>(FeatKey::STypeCorner) {}
    _FeatSTypeCorner(const _GeoPoint<T>& location, const MathVector& orientation, const MathVector& direction)
        : _FeatCorner<T>(FeatKey::STypeCorner, location, orientation, direction) {}
    _FeatSTypeCorner(const _FeatSTypeCorner&) = default;

    std::unique_ptr<_FeatCommon<T>> extract(const _ScanSet<T>& scanSet) override;
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;
};

extern template class _FeatSTypeCorner<double>;

} // namespace ZELM
