#pragma once

#include <memory>
#include <vector>

#include "core/geo_entity.h"
#include "core/geo_point.h"
#include "feature/subject.h"

namespace ZELM {

// Mask with which every added result entity is published (and with which observers attach).
inline constexpr unsigned short FEAT_RESULT_MASK = 0xFFFF;

// Result points of an extraction. The list owns its entities; every addition is published at once, so
// observers of a nominal record see the points while they are being found.
template <class T> class _FeatIntermediateResult : public Subject<_GeoEntity<T>*, unsigned short> {
public:
    _FeatIntermediateResult() = default;
    // A copied record starts without result points.
    _FeatIntermediateResult(const _FeatIntermediateResult& other)
        : Subject<_GeoEntity<T>*, unsigned short>(other) {}
    _FeatIntermediateResult& operator=(const _FeatIntermediateResult&) { return *this; }
    ~_FeatIntermediateResult() override = default;

    // Takes ownership, then notifies with FEAT_RESULT_MASK.
    void add(_GeoEntity<T>* entity);
    void clear();
    // Reorders the held points by signed angle about the centre (raises EMathZeroVector for a point at it).
    void sortByAngle(const _GeoPoint<T>& centre);

    std::size_t size() const { return entities_.size(); }
    const _GeoEntity<T>* at(std::size_t index) const { return entities_[index].get(); }
    const std::vector<std::unique_ptr<_GeoEntity<T>>>& entities() const { return entities_; }

private:
    std::vector<std::unique_ptr<_GeoEntity<T>>> entities_;
};

extern template class _FeatIntermediateResult<double>;

} // namespace ZELM
