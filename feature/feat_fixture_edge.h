#pragma once

#include "feature/feat_edge.h"

namespace ZELM {

// Edge of a part held in a fixture; SearchDirection 0 searches from the head of a scan line, 1 from its tail.
template <class T> class _FeatFixtureEdge : public _FeatEdge<T> {
public:
    static constexpr unsigned short SearchDirectionMask = 8192;

    _FeatFixtureEdge() : _FeatEdge<T>(FeatKey::FixtureEdge) {}
    _FeatFixtureEdge(const _GeoPoint<T>& location, const MathVector& orientation, const MathVector& direction)
        : _FeatEdge<T>(FeatKey::FixtureEdge, location, orientation, direction) {}
    _FeatFixtureEdge(const _FeatFixtureEdge&) = default;
    _FeatFixtureEdge& operator=(const _FeatFixtureEdge&) = default;

    void write(std::ostream& os) const override;
    void read(std::istream& is) override;

    std::uint32_t getSearchDirection() const { return searchDirection_; }
    void setSearchDirection(std::uint32_t searchDirection);

    // Takes over the source's key and description through the setters (checked and notified);
    // observers, statistics and result points stay this record's own.
    void assignFrom(const _FeatFixtureEdge& source);

protected:
    explicit _FeatFixtureEdge(std::string key) : _FeatEdge<T>(std::move(key)) {}

private:
    std::uint32_t searchDirection_ = 0;
};

extern template class _FeatFixtureEdge<double>;

} // namespace ZELM
