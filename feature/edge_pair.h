#pragma once

#include "feature/feat_fixture_edge.h"

namespace ZELM {

// The two edges of an edge reference pair: first the one found in the CAD reference scan set, then
// the one found in the part scan set. Copies carry the edges' descriptions, never their observers,
// statistics or result points.
template <class T> struct EdgePair {
    _FeatFixtureEdge<T> reference;
    _FeatFixtureEdge<T> part;
};

} // namespace ZELM
