/*
 * Declares the minimum-range record, which adds no data of its own to the common record. Its
 * constructors pass the MinRange key, and it overrides extraction, setDirection and the stream
 * methods.
 */
#pragma once

#include "feature/feat_common.h"

namespace ZELM {

// Point of minimum range along the orientation; setDirection turns the orientation.
template <class T> class _FeatMinRange : public _FeatCommon<T> {
public:
    _FeatMinRange() : _FeatCommon<T>(FeatKey::MinRange) {}
    _FeatMinRange(const _GeoPoint<T>& location, const MathVector& orientation)
        : _FeatCommon<T>(FeatKey::MinRange, location, orientation) {}
    _FeatMinRange(const _FeatMinRange&) = default;

    std::unique_ptr<_FeatCommon<T>> extract(const _ScanSet<T>& scanSet) override;
    // For a degenerate vector this raises the direction exception, not the orientation one.
    void setDirection(const MathVector& direction) override;
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;
};

extern template class _FeatMinRange<double>;

} // namespace ZELM
