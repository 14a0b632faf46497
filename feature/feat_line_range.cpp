/*
 * Stores and serializes the nominal line of a line range record. setLine publishes the line's
 * point and direction to observers. write and read place the common attributes and then the line
 * between FeatLineRange tags.
 */
#include "feature/feat_line_range.h"

#include "feature/feat_text.h"

namespace ZELM {

namespace {
constexpr char kTag[] = "FeatLineRange";
}

template <class T> void _FeatLineRange<T>::setLine(const _GeoLine<T>& line) {
    line_ = line;
    const _GeoPoint<T>& point = line_.getPoint();
    // The line point is published under the direction masks and the line direction under the
    // orientation masks, and observers must map them accordingly.
    this->notifyChange(point[0], FeatMask::DirectionX);
    this->notifyChange(point[1], FeatMask::DirectionY);
    this->notifyChange(point[2], FeatMask::DirectionZ);
    this->notifyVector(line_.getDirection(), FeatMask::OrientationX, FeatMask::OrientationY,
                       FeatMask::OrientationZ);
}

template <class T> void _FeatLineRange<T>::write(std::ostream& os) const {
    writeFeatStartTag(os, kTag);
    this->writeCommonAttributes(os);
    writeFeatLine(os, line_);
    writeFeatEndTag(os, kTag);
}

template <class T> void _FeatLineRange<T>::read(std::istream& is) {
    readFeatStartTag(is, kTag);
    readStage<EFeatIOPatchNotRead>("Cannot read FeatLineRange common attributes from stream",
                                   [&] { this->readCommonAttributes(is); });
    // This step is not wrapped in a stage, so a failure here surfaces as readFeatLine's own error.
    readFeatLine(is, line_);
    readFeatEndTag(is, kTag);
}

template class _FeatLineRange<double>;

} // namespace ZELM
