#include "feature/feat_intermediate_result.h"

#include <utility>

#include "core/math_vector.h"
#include "errors/rv_exception.h"

namespace ZELM {

namespace {

template <class T> MathVector coordinatesOf(const _GeoEntity<T>& entity) {
    return dynamic_cast<const _GeoPoint<T>&>(entity).getCoordinates();
}

// Hoare partition around the first element of each range. The two parts are sorted independently, so
// recursing on the smaller one (and looping on the other) gives the same order with a stack depth of
// log n even for input that arrives in reverse angular order.
template <class Item>
void quickSortByKey(std::vector<double>& keys, std::vector<Item>& items, long lo, long hi) {
    while (lo < hi) {
        const double pivot = keys[lo];
        long down = hi + 1;
        long up = lo - 1;
        for (;;) {
            do {
                --down;
            } while (keys[down] > pivot);
            do {
                ++up;
            } while (keys[up] < pivot);
            if (up >= down) {
                break;
            }
            std::swap(keys[up], keys[down]);
            std::swap(items[up], items[down]);
        }
        if (down - lo < hi - down) {
            quickSortByKey(keys, items, lo, down);
            lo = down + 1;
        } else {
            quickSortByKey(keys, items, down + 1, hi);
            hi = down;
        }
    }
}

} // namespace

template <class T> void _FeatIntermediateResult<T>::add(_GeoEntity<T>* entity) {
    entities_.emplace_back(entity);
    this->notify(entity, FEAT_RESULT_MASK);
}

template <class T> void _FeatIntermediateResult<T>::clear() {
    entities_.clear();
}

template <class T> void _FeatIntermediateResult<T>::sortByAngle(const _GeoPoint<T>& centre) {
    if (entities_.size() < 3) {
        return;
    }
    const MathVector c = coordinatesOf<T>(centre);
    MathVector u = coordinatesOf<T>(*entities_[0]) - c;
    u.normalize();
    const MathVector normal = u.cross(coordinatesOf<T>(*entities_[1]) - c);

    std::vector<double> keys;
    std::vector<MathVector> points;
    keys.reserve(entities_.size());
    points.reserve(entities_.size());
    for (const auto& entity : entities_) {
        const MathVector p = coordinatesOf<T>(*entity);
        const MathVector v = p - c;
        // angle() raises EMathZeroVector when |u||v| is below 2^-52 or NaN, and clamps a cosine beyond 1.
        const double angle = v.angle(u);
        keys.push_back(normal.dot(v.cross(u)) >= 0.0 ? angle : -angle);
        points.push_back(p);
    }
    quickSortByKey(keys, points, 0, static_cast<long>(points.size()) - 1);

    std::vector<std::unique_ptr<_GeoEntity<T>>> sorted;
    sorted.reserve(points.size());
    for (const MathVector& p : points) {
        sorted.push_back(std::make_unique<_GeoPoint<T>>(p));
    }
    entities_.swap(sorted);
}

template class _FeatIntermediateResult<double>;

} // namespace ZELM
