#pragma once

#include "core/geo_line.h"
#include "feature/feat_common.h"

namespace ZELM {

// Range along a nominal line; the orientation is the line's direction.
template <class T> class _FeatLineRange : public _FeatCommon<T> {
public:
    _FeatLineRange() : _FeatCommon<T>(FeatKey::LineRange) {}
    _FeatLineRange(const _GeoPoint<T>& location, const _GeoLine<T>& line)
        : _FeatCommon<T>(FeatKey::LineRange, location, line.getDirection()), line_(line) {}
    _FeatLineRange(const _FeatLineRange&) = default;

    std::unique_ptr<_FeatCommon<T>> extract(const _ScanSet<T>& scanSet) override;
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;

    const _GeoLine<T>& getLine() const { return line_; }
    // Notifies the line point with 256, 512, 1024 and the line direction with 8, 16, 32.
    void setLine(const _GeoLine<T>& line);

private:
    _GeoLine<T> line_;
};

extern template class _FeatLineRange<double>;

} // namespace ZELM
