#pragma once

#include <cstdint>

#include "feature/feat_common.h"

namespace ZELM {

// Edge of a sheet; the direction runs along the edge.
template <class T> class _FeatEdge : public _FeatCommon<T> {
public:
    static constexpr unsigned short EdgeLocationMask = 2048;
    static constexpr unsigned short ExtrusionMask = 4096;
    static constexpr unsigned short EdgeProjectionMask = 8192;

    _FeatEdge() : _FeatCommon<T>(FeatKey::Edge) {}
    _FeatEdge(const _GeoPoint<T>& location, const MathVector& orientation, const MathVector& direction)
        : _FeatEdge(FeatKey::Edge, location, orientation, direction) {}
    _FeatEdge(const _FeatEdge&) = default;
    _FeatEdge& operator=(const _FeatEdge&) = default;

    // Shared by the fixture edge and the edge reference pair, whose keys make it a fixture-edge run.
    std::unique_ptr<_FeatCommon<T>> extract(const _ScanSet<T>& scanSet) override;
    // Near the edge line: the point's foot on the surface plane within the line-fit threshold of it.
    bool isOnFeature(const _GeoPoint<T>& point) const override;
    MathVector getDirection() const override { return direction_; }
    void setDirection(const MathVector& direction) override;
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;

    std::uint32_t getEdgeLocation() const { return edgeLocation_; }
    std::uint32_t getEdgeProjection() const { return edgeProjection_; }
    T getExtrusion() const { return extrusion_; }
    void setEdgeLocation(std::uint32_t edgeLocation);
    void setEdgeProjection(std::uint32_t edgeProjection);
    void setExtrusion(T extrusion);

protected:
    explicit _FeatEdge(std::string key) : _FeatCommon<T>(std::move(key)) {}
    _FeatEdge(std::string key, const _GeoPoint<T>& location, const MathVector& orientation,
              const MathVector& direction);

    // Block C, direction, "Extrusion" (as an unsigned integer), "EdgeLocation", "EdgeProjection".
    void writeEdgeAttributes(std::ostream& os) const;
    // The same; a missing "EdgeProjection" reads as 0.
    void readEdgeAttributes(std::istream& is);

    MathVector direction_{1.0, 0.0, 0.0};
    std::uint32_t edgeLocation_ = 0;
    std::uint32_t edgeProjection_ = 0;
    T extrusion_ = 0;
};

extern template class _FeatEdge<double>;

} // namespace ZELM
