#include "app/edge_ref_pair_extraction.h"

#include "feature/feat_extraction.h"

// The record's pair extraction does not exist yet: until it does, the command reports this.
std::unique_ptr<ZELM::_FeatEdgeRefPair<double>> extractEdgeRefPair(ZELM::_FeatEdgeRefPair<double>&,
                                                                   const ZELM::_ScanSet<double>&,
                                                                   const ZELM::_ScanSet<double>&) {
    ZELM::_raiseExtractionNotAvailable("FeatEdgeRefPair");
}
