#pragma once

#include "feature/feat_common.h"

namespace ZELM {

// Round hole in a sheet; FitOption picks the circle fit: 0 largest inscribed, 1 smallest
// circumscribed, 2 least squares.
template <class T> class _FeatHole : public _FeatCommon<T> {
public:
    static constexpr unsigned short RadiusMask = 256;
    static constexpr unsigned short ExtrusionMask = 512;

    _FeatHole() : _FeatCommon<T>(FeatKey::Hole) {}
    _FeatHole(const _GeoPoint<T>& location, const MathVector& orientation, T radius);
    _FeatHole(const _FeatHole&) = default;

    std::unique_ptr<_FeatCommon<T>> extract(const _ScanSet<T>& scanSet) override;
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;

    T getRadius() const { return radius_; }
    T getExtrusion() const { return extrusion_; }
    int getFitOption() const { return fitOption_; }
    void setRadius(T radius);
    void setExtrusion(T extrusion);
    void setFitOption(int fitOption);

protected:
    // Block C, "Radius", "Extrusion", then a "FitOption" when one follows.
    void readHoleAttributes(std::istream& is);
    void writeHoleAttributes(std::ostream& os) const;

    T radius_ = 0;
    T extrusion_ = 0;
    int fitOption_ = 0;
};

extern template class _FeatHole<double>;

} // namespace ZELM
