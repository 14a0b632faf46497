/*
 * Implements the edge record: a common block, a unit direction along the edge, a non-negative
 * extrusion and two unsigned codes, with each setter reporting under its own mask. Reading follows
 * the write order, but the final EdgeProjection is optional, so records without it still load. The
 * protected attribute methods are reused by derived kinds such as the edge reference pair, which
 * wrap them in their own tags.
 */
#include "feature/feat_edge.h"

#include <istream>

#include "feature/feat_text.h"

namespace ZELM {

namespace {
constexpr char kTag[] = "FeatEdge";
constexpr char kDegenerateDirection[] = "Cannot accept degenerate vector as edge direction";

// An unreadable optional value leaves the stream where the value began, so the record goes on.
std::uint32_t readOptionalUnsigned(std::istream& is, const std::string& name) {
    const std::istream::pos_type start = is.tellg();
    try {
        return readFeatUnsigned(is, name);
    } catch (const ERVIOException&) {
        // If tellg failed and returned -1, the stream is not rewound. Errors other than
        // ERVIOException still propagate.
        if (start != std::istream::pos_type(-1)) {
            is.clear();
            is.seekg(start);
        }
        // Example: for a record that ends before EdgeProjection, this returns 0 with the stream
        // back at that point, ready for the end tag.
        return 0;
    }
}
} // namespace

template <class T>
_FeatEdge<T>::_FeatEdge(std::string key, const _GeoPoint<T>& location, const MathVector& orientation,
                        const MathVector& direction)
    : _FeatCommon<T>(std::move(key), location, orientation),
      direction_(
          this->template normalizedOr<EFeatDegenerateDirectionVector>(direction, kDegenerateDirection)) {}

template <class T> void _FeatEdge<T>::setDirection(const MathVector& direction) {
    direction_ = this->template normalizedOr<EFeatDegenerateDirectionVector>(direction, kDegenerateDirection);
    this->notifyVector(direction_, FeatMask::DirectionX, FeatMask::DirectionY, FeatMask::DirectionZ);
}

template <class T> void _FeatEdge<T>::setEdgeLocation(std::uint32_t edgeLocation) {
    edgeLocation_ = edgeLocation;
    // The code is reported as a T because the subject takes values of T.
    this->notifyChange(static_cast<T>(edgeLocation_), EdgeLocationMask);
}

template <class T> void _FeatEdge<T>::setEdgeProjection(std::uint32_t edgeProjection) {
    edgeProjection_ = edgeProjection;
    this->notifyChange(static_cast<T>(edgeProjection_), EdgeProjectionMask);
}

template <class T> void _FeatEdge<T>::setExtrusion(T extrusion) {
    extrusion_ = nonNegativeOr<EFeatNegativeExtrusion>(
        extrusion, "Edge extrusion value must be greater or equal to zero");
    this->notifyChange(extrusion_, ExtrusionMask);
}

template <class T> void _FeatEdge<T>::writeEdgeAttributes(std::ostream& os) const {
    this->writeCommonAttributes(os);
    writeFeatVector(os, direction_);
    writeFeatScalar(os, "Extrusion", extrusionAsUnsigned(extrusion_));
    writeFeatScalar(os, "EdgeLocation", static_cast<unsigned>(edgeLocation_));
    writeFeatScalar(os, "EdgeProjection", static_cast<unsigned>(edgeProjection_));
}

template <class T> void _FeatEdge<T>::readEdgeAttributes(std::istream& is) {
    readStage<EFeatIOEdgeNotRead>("Cannot read FeatEdge common attributes from stream",
                                  [&] { this->readCommonAttributes(is); });
    readStage<EFeatIOEdgeNotRead>("Cannot read FeatEdge direction from stream",
                                  [&] { readFeatVector(is, direction_); });
    readStage<EFeatIOEdgeNotRead>("Cannot read FeatEdge extrusion from stream",
                                  [&] { extrusion_ = readFeatDouble(is, "Extrusion"); });
    readStage<EFeatIOEdgeNotRead>("Cannot read FeatEdge edge location from stream",
                                  [&] { edgeLocation_ = readFeatUnsigned(is, "EdgeLocation"); });
    // This read sits outside readStage, so a failure here does not raise.
    edgeProjection_ = readOptionalUnsigned(is, "EdgeProjection");
}

template <class T> void _FeatEdge<T>::write(std::ostream& os) const {
    writeFeatStartTag(os, kTag);
    writeEdgeAttributes(os);
    writeFeatEndTag(os, kTag);
}

template <class T> void _FeatEdge<T>::read(std::istream& is) {
    readFeatStartTag(is, kTag);
    readEdgeAttributes(is);
    readFeatEndTag(is, kTag);
}

template class _FeatEdge<double>;

} // namespace ZELM
