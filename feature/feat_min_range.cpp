/*
 * Serializes a minimum-range record as its common attributes alone, and lets a direction change
 * turn the orientation. Read failures are reported as EFeatIOPatchNotRead, the same exception the
 * patch record uses.
 */
#include "feature/feat_min_range.h"

#include "feature/feat_text.h"

namespace ZELM {

namespace {
constexpr char kTag[] = "FeatMinRange";
}

template <class T> void _FeatMinRange<T>::setDirection(const MathVector& direction) {
    try {
        // The direction is stored as the orientation, so a degenerate vector rejected as an
        // orientation is rethrown as EFeatDegenerateDirectionVector for callers of setDirection.
        this->setOrientation(direction);
    } catch (const EFeatDegenerateOrientationVector&) {
        throw EFeatDegenerateDirectionVector("Cannot accept degenerate vector as MinRange direction");
    }
}

template <class T> void _FeatMinRange<T>::write(std::ostream& os) const {
    writeFeatStartTag(os, kTag);
    this->writeCommonAttributes(os);
    writeFeatEndTag(os, kTag);
}

template <class T> void _FeatMinRange<T>::read(std::istream& is) {
    readFeatStartTag(is, kTag);
    readStage<EFeatIOPatchNotRead>("Cannot read FeatMinRange common attributes from stream",
                                   [&] { this->readCommonAttributes(is); });
    readFeatEndTag(is, kTag);
}

template class _FeatMinRange<double>;

} // namespace ZELM
