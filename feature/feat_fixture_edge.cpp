/*
 * Serializes a fixture edge record and copies another record's description into it through the
 * notifying setters. write emits the edge attribute block and then a SearchDirection scalar
 * between FeatFixtureEdge tags, and read expects exactly that order, so the two must change
 * together.
 */
#include "feature/feat_fixture_edge.h"

#include "feature/feat_text.h"

namespace ZELM {

namespace {
constexpr char kTag[] = "FeatFixtureEdge";
}

template <class T> void _FeatFixtureEdge<T>::setSearchDirection(std::uint32_t searchDirection) {
    searchDirection_ = searchDirection;
    // Observers receive the new value cast to T under SearchDirectionMask (8192).
    this->notifyChange(static_cast<T>(searchDirection_), SearchDirectionMask);
}

template <class T> void _FeatFixtureEdge<T>::assignFrom(const _FeatFixtureEdge& source) {
    // Copying from itself returns at once, so an unchanged record sends no notifications.
    if (&source == this)
        return;
    // The key is copied directly, without a setter and without a notification.
    this->key_ = source.key_;
    this->setLocation(source.location_);
    this->setOrientation(source.orientation_);
    this->setSearchRadius(source.searchRadius_);
    this->setRefSurfaceDeviationLimit(source.refSurfaceDeviationLimit_);
    this->storeProjectedResults_ = source.storeProjectedResults_;
    this->setDirection(source.direction_);
    this->setEdgeLocation(source.edgeLocation_);
    this->setEdgeProjection(source.edgeProjection_);
    this->setExtrusion(source.extrusion_);
    setSearchDirection(source.searchDirection_);
}

template <class T> void _FeatFixtureEdge<T>::write(std::ostream& os) const {
    writeFeatStartTag(os, kTag);
    this->writeEdgeAttributes(os);
    writeFeatScalar(os, "SearchDirection", static_cast<unsigned>(searchDirection_));
    writeFeatEndTag(os, kTag);
}

template <class T> void _FeatFixtureEdge<T>::read(std::istream& is) {
    readFeatStartTag(is, kTag);
    readStage<EFeatIOFixtureEdgeNotRead>("Cannot read FeatFixtureEdge common attributes from stream",
                                         [&] { this->readEdgeAttributes(is); });
    readStage<EFeatIOFixtureEdgeNotRead>("Cannot read FeatFixtureEdge search direction from stream",
                                         [&] { searchDirection_ = readFeatUnsigned(is, "SearchDirection"); });
    readFeatEndTag(is, kTag);
}

template class _FeatFixtureEdge<double>;

} // namespace ZELM
