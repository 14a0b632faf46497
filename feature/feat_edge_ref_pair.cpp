/*
 * Reads and writes the edge reference pair: the edge attribute block, then an EdgePair section
 * holding the reference edge followed by the part edge.
 */
#include "feature/feat_edge_ref_pair.h"

#include "feature/feat_text.h"
#include "platform/zelmutil/tag_primitives.h"

namespace ZELM {

namespace {
constexpr char kTag[] = "FeatEdgeRefPair";
constexpr char kPairTag[] = "EdgePair";
} // namespace

// Always returns null, because a pair needs two scan sets.
template <class T> std::unique_ptr<_FeatCommon<T>> _FeatEdgeRefPair<T>::extract(const _ScanSet<T>&) {
    return nullptr;
}

template <class T> void _FeatEdgeRefPair<T>::write(std::ostream& os) const {
    writeFeatStartTag(os, kTag);
    this->writeEdgeAttributes(os);
    writeFeatStartTag(os, kPairTag);
    // The reference edge comes before the part edge, and read takes them in the same order.
    edgePair_.reference.write(os);
    edgePair_.part.write(os);
    writeFeatEndTag(os, kPairTag);
    writeFeatEndTag(os, kTag);
}

template <class T> void _FeatEdgeRefPair<T>::read(std::istream& is) {
    readFeatStartTag(is, kTag);
    this->readEdgeAttributes(is);
    // The pair's own tags report with the record's tag.
    if (!checkStartTag(is, kPairTag, true)) {
        throw EFeatIOBadHeader("Cannot read FeatEdgeRefPair start tag from stream");
    }
    edgePair_.reference.read(is);
    edgePair_.part.read(is);
    if (!checkEndTag(is, kPairTag)) {
        throw EFeatIOBadFooter("Cannot read FeatEdgeRefPair end tag from stream");
    }
    readFeatEndTag(is, kTag);
}

template class _FeatEdgeRefPair<double>;

} // namespace ZELM
