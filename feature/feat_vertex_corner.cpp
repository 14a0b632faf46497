/*
 * Writes and reads a vertex corner's tagged text record, which is the common feature attributes
 * between FeatVertexCorner tags, with reading the attributes kept as its own step.
 */
#include "feature/feat_vertex_corner.h"

#include "feature/feat_text.h"

namespace ZELM {

namespace {
constexpr char kTag[] = "FeatVertexCorner";
}

template <class T>
void _FeatVertexCorner<T>::write(std::ostream& os) const {
    writeFeatStartTag(os, kTag);
    this->writeCommonAttributes(os);
    writeFeatEndTag(os, kTag);
}

template <class T>
void _FeatVertexCorner<T>::readVertexCornerAttributes(std::istream& is) {
    // Element and feature read errors from the common attributes become EFeatIOCornerNotRead, and
    // the tag checks stay outside this stage.
    readStage<EFeatIOCornerNotRead>("Cannot read FeatVertexCorner common attributes from stream",
                                    [&] { this->readCommonAttributes(is); });
}

template <class T>
void _FeatVertexCorner<T>::read(std::istream& is) {
    readFeatStartTag(is, kTag);
    readVertexCornerAttributes(is);
    readFeatEndTag(is, kTag);
}

template class _FeatVertexCorner<double>;

} // namespace ZELM
