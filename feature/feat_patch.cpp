/*
 * Writes and reads a surface patch as the common attributes alone between FeatPatch tags, and
 * reports a failure inside the block as EFeatIOPatchNotRead.
 */
#include "feature/feat_patch.h"

#include "feature/feat_text.h"

namespace ZELM {

namespace {
constexpr char kTag[] = "FeatPatch";
}

template <class T> void _FeatPatch<T>::write(std::ostream& os) const {
    writeFeatStartTag(os, kTag);
    this->writeCommonAttributes(os);
    writeFeatEndTag(os, kTag);
}

template <class T> void _FeatPatch<T>::read(std::istream& is) {
    readFeatStartTag(is, kTag);
    readStage<EFeatIOPatchNotRead>("Cannot read FeatPatch common attributes from stream",
                                   [&] { this->readCommonAttributes(is); });
    readFeatEndTag(is, kTag);
}

template class _FeatPatch<double>;

} // namespace ZELM
