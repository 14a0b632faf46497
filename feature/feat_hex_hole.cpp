/*
 * Writes and reads a hexagonal hole as the hole attribute block between FeatHexHole tags. write
 * never emits FitOption, but read still accepts one when it comes next and otherwise falls back to
 * 0.
 */
#include "feature/feat_hex_hole.h"

#include "feature/feat_text.h"

namespace ZELM {

namespace {
constexpr char kTag[] = "FeatHexHole";
}

template <class T> void _FeatHexHole<T>::write(std::ostream& os) const {
    writeFeatStartTag(os, kTag);
    this->writeHoleAttributes(os);
    writeFeatEndTag(os, kTag);
}

template <class T> void _FeatHexHole<T>::read(std::istream& is) {
    readFeatStartTag(is, kTag);
    readStage<EFeatIOHoleNotRead>("Cannot read FeatHexHole body from stream",
                                  [&] { this->readHoleAttributes(is); });
    readFeatEndTag(is, kTag);
}

template class _FeatHexHole<double>;

} // namespace ZELM
