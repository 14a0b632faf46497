/*
 * Writes and reads a square slot's tagged text record, which is the slot's shared attributes
 * between FeatSquareSlot start and end tags.
 */
#include "feature/feat_square_slot.h"

#include "feature/feat_text.h"

namespace ZELM {

namespace {
constexpr char kTag[] = "FeatSquareSlot";
}

template <class T> void _FeatSquareSlot<T>::write(std::ostream& os) const {
    writeFeatStartTag(os, kTag);
    this->writeSlotAttributes(os);
    writeFeatEndTag(os, kTag);
}

template <class T> void _FeatSquareSlot<T>::read(std::istream& is) {
    readFeatStartTag(is, kTag);
    // Any element or feature error inside the shared attributes surfaces as
    // EFeatIOSquareSlotNotRead, while tag failures keep their header or footer errors.
    readStage<EFeatIOSquareSlotNotRead>("Cannot read FeatSquareSlot common attributes from stream",
                                        [&] { this->readSlotAttributes(is); });
    readFeatEndTag(is, kTag);
}

template class _FeatSquareSlot<double>;

} // namespace ZELM
