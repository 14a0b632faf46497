#pragma once

#include "feature/feat_common.h"

namespace ZELM {

// Corner between two surfaces; the direction runs along the corner line.
template <class T> class _FeatCorner : public _FeatCommon<T> {
public:
    _FeatCorner() : _FeatCommon<T>(FeatKey::Corner) {}
    _FeatCorner(const _GeoPoint<T>& location, const MathVector& orientation, const MathVector& direction)
        : _FeatCorner(FeatKey::Corner, location, orientation, direction) {}
    _FeatCorner(const _FeatCorner&) = default;

    std::unique_ptr<_FeatCommon<T>> extract(const _ScanSet<T>& scanSet) override;
    MathVector getDirection() const override { return direction_; }
    void setDirection(const MathVector& direction) override;
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;

protected:
    explicit _FeatCorner(std::string key) : _FeatCommon<T>(std::move(key)) {}
    _FeatCorner(std::string key, const _GeoPoint<T>& location, const MathVector& orientation,
                const MathVector& direction);

    // The record as the corner kinds write it, under the given tag.
    void writeCorner(std::ostream& os, const char* tag) const;
    // Block C, then the direction through setDirection (normalised and notified).
    void readCornerAttributes(std::istream& is);

    MathVector direction_{1.0, 0.0, 0.0};
};

extern template class _FeatCorner<double>;

} // namespace ZELM
