/*
 * Implements the corner record: a common block plus a unit direction along the corner line. The
 * record is written under a caller-given tag, so other corner kinds can reuse the same layout. On
 * reading, the direction goes through setDirection, so a loaded record meets the same rules as one
 * built in code.
 */
#include "feature/feat_corner.h"

#include "feature/feat_text.h"

namespace ZELM {

namespace {
constexpr char kTag[] = "FeatCorner";
constexpr char kDegenerateDirection[] = "Cannot accept degenerate vector as corner direction";
} // namespace

template <class T>
_FeatCorner<T>::_FeatCorner(std::string key, const _GeoPoint<T>& location, const MathVector& orientation,
                            const MathVector& direction)
    : _FeatCommon<T>(std::move(key), location, orientation),
      direction_(
          this->template normalizedOr<EFeatDegenerateDirectionVector>(direction, kDegenerateDirection)) {}

// Observers get the direction under the DirectionX/Y/Z masks, which are separate from the
// orientation masks.
template <class T> void _FeatCorner<T>::setDirection(const MathVector& direction) {
    direction_ = this->template normalizedOr<EFeatDegenerateDirectionVector>(direction, kDegenerateDirection);
    this->notifyVector(direction_, FeatMask::DirectionX, FeatMask::DirectionY, FeatMask::DirectionZ);
}

template <class T> void _FeatCorner<T>::writeCorner(std::ostream& os, const char* tag) const {
    writeFeatStartTag(os, tag);
    this->writeCommonAttributes(os);
    writeFeatVector(os, direction_);
    writeFeatEndTag(os, tag);
}

template <class T> void _FeatCorner<T>::readCornerAttributes(std::istream& is) {
    readStage<EFeatIOCornerNotRead>("Cannot read FeatCorner common attributes from stream",
                                    [&] { this->readCommonAttributes(is); });
    // The vector is read into a local first, so a degenerate vector from the stream raises
    // EFeatDegenerateDirectionVector rather than being stored.
    MathVector direction;
    readStage<EFeatIOCornerNotRead>("Cannot read FeatCorner direction vector from stream",
                                    [&] { readFeatVector(is, direction); });
    setDirection(direction);
}

template <class T> void _FeatCorner<T>::write(std::ostream& os) const {
    writeCorner(os, kTag);
}

template <class T> void _FeatCorner<T>::read(std::istream& is) {
    readFeatStartTag(is, kTag);
    readCornerAttributes(is);
    readFeatEndTag(is, kTag);
}

template class _FeatCorner<double>;

} // namespace ZELM
