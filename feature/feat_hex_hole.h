#pragma once

#include "feature/feat_hole.h"

namespace ZELM {

// Hexagonal hole: the hole's members and key; only the class tells the two apart.
template <class T> class _FeatHexHole : public _FeatHole<T> {
public:
    _FeatHexHole() = default;
    _FeatHexHole(const _GeoPoint<T>& location, const MathVector& orientation, T radius)
        : _FeatHole<T>(location, orientation, radius) {}
    _FeatHexHole(const _FeatHexHole&) = default;

    std::unique_ptr<_FeatCommon<T>> extract(const _ScanSet<T>& scanSet) override;
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;
};

extern template class _FeatHexHole<double>;

} // namespace ZELM
