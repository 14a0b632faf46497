#include "feature/feat_sphere.h"

#include "feature/feat_text.h"

namespace ZELM {

namespace {
constexpr char kTag[] = "FeatSphere";
}

template <class T>
void _FeatSphere<T>::setRadius(T radius) {
    radius_ = nonNegativeOr<EFeatNegativeRadius>(radius, "Sphere radius must be greater or equal to zero");
    this->notifyChange(radius_, RadiusMask);
}

template <class T>
void _FeatSphere<T>::write(std::ostream& os) const {
    writeFeatStartTag(os, kTag);
    writeFeatPoint(os, this->location_);
    writeFeatScalar(os, "SearchRadius", this->searchRadius_);
    writeFeatScalar(os, "Radius", radius_);
    writeFeatEndTag(os, kTag);
}

// The centre and the search radius go through the setters, so observers see them and the search
// radius is checked; the radius is stored as read.
template <class T>
void _FeatSphere<T>::read(std::istream& is) {
    readFeatStartTag(is, kTag);
    _GeoPoint<T> centre;
    readStage<EFeatIOSphereNotRead>("Cannot read FeatSphere center from stream", [&] { readFeatPoint(is, centre); });
    T searchRadius = 0;
    readStage<EFeatIOSphereNotRead>("Cannot read FeatSphere-specific attributes from stream", [&] {
        searchRadius = readFeatDouble(is, "SearchRadius");
        radius_ = readFeatDouble(is, "Radius");
    });
    this->setLocation(centre);
    this->setSearchRadius(searchRadius);
    readFeatEndTag(is, kTag);
}

template class _FeatSphere<double>;

} // namespace ZELM
