/*
 * Declares the vertex corner, a common feature keyed VertexCorner that adds no fields of its own
 * and is built empty or from a location and orientation.
 */
#pragma once

#include "feature/feat_common.h"

namespace ZELM {

// Vertex where three surfaces meet.
template <class T> class _FeatVertexCorner : public _FeatCommon<T> {
public:
    _FeatVertexCorner() : _FeatCommon<T>(FeatKey::VertexCorner) {}
    _FeatVertexCorner(const _GeoPoint<T>& location, const MathVector& orientation)
        : _FeatCommon<T>(FeatKey::VertexCorner, location, orientation) {}
    _FeatVertexCorner(const _FeatVertexCorner&) = default;

    std::unique_ptr<_FeatCommon<T>> extract(const _ScanSet<T>& scanSet) override;
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;

protected:
    // Reads only what lies between the tags and leaves the tag checks to the caller.
    void readVertexCornerAttributes(std::istream& is);
};

extern template class _FeatVertexCorner<double>;

} // namespace ZELM
