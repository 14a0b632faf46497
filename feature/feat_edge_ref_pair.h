#pragma once

#include "feature/edge_pair.h"
#include "feature/feat_fixture_edge.h"

namespace ZELM {

// Edge measured against a reference edge. Its own fixture-edge part holds the part edge's location,
// orientation and direction; the pair keeps both edges.
template <class T> class _FeatEdgeRefPair : public _FeatFixtureEdge<T> {
public:
    _FeatEdgeRefPair() : _FeatFixtureEdge<T>(FeatKey::EdgeRefPair) {}
    _FeatEdgeRefPair(const _FeatEdgeRefPair&) = default;

    // This slot gives no record: the pair is extracted from two scan sets at once.
    std::unique_ptr<_FeatCommon<T>> extract(const _ScanSet<T>& scanSet) override;
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;

    EdgePair<T> getEdgePair() const { return edgePair_; }
    void setEdgePair(const EdgePair<T>& edgePair) { edgePair_ = edgePair; }

private:
    EdgePair<T> edgePair_;
};

extern template class _FeatEdgeRefPair<double>;

} // namespace ZELM
