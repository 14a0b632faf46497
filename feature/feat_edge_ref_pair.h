#pragma once

#include "feature/edge_pair.h"
#include "feature/feat_fixture_edge.h"

namespace ZELM {

// Edge measured against a reference edge. Its own fixture-edge part holds the part edge's location,
// orientation and direction; the pair keeps both edges.
template <class T> class _FeatEdgeRefPair : public _FeatFixtureEdge<T> {
public:
    _FeatEdgeRefPair() : _FeatFixtureEdge<T>(FeatKey::EdgeRefPair) {}
    // A pair result: its own part is a fixture edge, so it carries the fixture edge's key.
    _FeatEdgeRefPair(const _GeoPoint<T>& location, const MathVector& orientation, const MathVector& direction)
        : _FeatFixtureEdge<T>(location, orientation, direction) {}
    _FeatEdgeRefPair(const _FeatEdgeRefPair&) = default;

    // The edge found in a CAD reference scan set and in the part's scan set, this record steering both
    // as a nominal fixture edge. Reference data that are not smooth, or are the part's own scan data,
    // raise EFeatReferenceSurfaceNotFound. The new record belongs to the caller.
    std::unique_ptr<_FeatEdgeRefPair> extractPair(const _ScanSet<T>& referenceSet,
                                                  const _ScanSet<T>& partSet);
    // Whether the first surfaces of the two sets hold the same points (within 10 micrometres).
    static bool isSameScanData(const _ScanSet<T>& first, const _ScanSet<T>& second);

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
