#pragma once

#include <memory>

#include "feature/feat_edge_ref_pair.h"

// The pair extraction of "Edge Ref Pair (2 sets)": the record steers the edge search in the CAD
// reference set and in the part set. The new pair belongs to the caller.
std::unique_ptr<ZELM::_FeatEdgeRefPair<double>> extractEdgeRefPair(ZELM::_FeatEdgeRefPair<double>& record,
                                                                   const ZELM::_ScanSet<double>& reference,
                                                                   const ZELM::_ScanSet<double>& part);
