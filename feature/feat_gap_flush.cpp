/*
 * Builds, changes and serializes a gap-and-flush record. The constructor and setDirection keep the
 * direction normalized, and a negative gap or extrusion is rejected. write and read move the
 * common attributes, the direction, Gap, Flush and Extrusion in that order between FeatGapFlush
 * tags. read assigns these fields straight from the stream, so they skip the setters' checks and
 * notifications.
 */
#include "feature/feat_gap_flush.h"

#include "feature/feat_text.h"

namespace ZELM {

namespace {
constexpr char kTag[] = "FeatGapFlush";
constexpr char kDegenerateDirection[] = "Cannot accept degenerate vector as gap&flush direction";
} // namespace

// The gap is checked before the direction; the flush may be negative.
template <class T>
_FeatGapFlush<T>::_FeatGapFlush(const _GeoPoint<T>& location, const MathVector& orientation,
                                const MathVector& direction, T gap, T flush)
    : _FeatCommon<T>(FeatKey::GapFlush, location, orientation) {
    gap_ = nonNegativeOr<EFeatNegativeGap>(gap, "Gap value must be greater or equal to zero");
    flush_ = flush;
    // A degenerate vector raises EFeatDegenerateDirectionVector; otherwise the normalized
    // direction is stored.
    direction_ = this->template normalizedOr<EFeatDegenerateDirectionVector>(direction, kDegenerateDirection);
}

template <class T> void _FeatGapFlush<T>::setDirection(const MathVector& direction) {
    direction_ = this->template normalizedOr<EFeatDegenerateDirectionVector>(direction, kDegenerateDirection);
    // Each component of the normalized direction is published under its own direction mask.
    this->notifyVector(direction_, FeatMask::DirectionX, FeatMask::DirectionY, FeatMask::DirectionZ);
}

template <class T> void _FeatGapFlush<T>::setExtrusion(T extrusion) {
    extrusion_ =
        nonNegativeOr<EFeatNegativeExtrusion>(extrusion, "Extrusion value must be greater or equal to zero");
    // Observers receive the checked value under ExtrusionMask (8192).
    this->notifyChange(extrusion_, ExtrusionMask);
}

template <class T> void _FeatGapFlush<T>::write(std::ostream& os) const {
    writeFeatStartTag(os, kTag);
    this->writeCommonAttributes(os);
    writeFeatVector(os, direction_);
    writeFeatScalar(os, "Gap", gap_);
    writeFeatScalar(os, "Flush", flush_);
    writeFeatScalar(os, "Extrusion", extrusion_);
    writeFeatEndTag(os, kTag);
}

template <class T> void _FeatGapFlush<T>::read(std::istream& is) {
    readFeatStartTag(is, kTag);
    readStage<EFeatIOGapFlushNotRead>("Cannot read FeatGapFlush common attributes from stream",
                                      [&] { this->readCommonAttributes(is); });
    // A failure in any of the four fields is reported under this one message for the specific
    // attributes.
    readStage<EFeatIOGapFlushNotRead>("Cannot read FeatGapFlush-specific attributes from stream", [&] {
        readFeatVector(is, direction_);
        gap_ = readFeatDouble(is, "Gap");
        flush_ = readFeatDouble(is, "Flush");
        extrusion_ = readFeatDouble(is, "Extrusion");
    });
    readFeatEndTag(is, kTag);
}

template class _FeatGapFlush<double>;

} // namespace ZELM
