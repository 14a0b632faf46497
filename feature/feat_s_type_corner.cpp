/*
 * Writes an S-type corner through the corner's shared writer under the FeatSTypeCorner tag, and
 * reads it back as the corner attribute block between the same tags.
 */
#include "feature/feat_s_type_corner.h"

#include "feature/feat_text.h"

namespace ZELM {

namespace {
constexpr char kTag[] = "FeatSTypeCorner";
}

template <class T> void _FeatSTypeCorner<T>::write(std::ostream& os) const {
    this->writeCorner(os, kTag);
}

template <class T> void _FeatSTypeCorner<T>::read(std::istream& is) {
    readFeatStartTag(is, kTag);
    readStage<EFeatIOSTypeCornerNotRead>("Cannot read FeatSTypeCorner common attributes from stream",
                                         [&] { this->readCornerAttributes(is); });
    readFeatEndTag(is, kTag);
}

template class _FeatSTypeCorner<double>;

} // namespace ZELM
