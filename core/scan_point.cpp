#include "core/scan_point.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

// GCC says __SANITIZE_ADDRESS__, clang __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define ZELM_CHECK_PLAIN_RELEASE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELM_CHECK_PLAIN_RELEASE 1
#endif
#endif

namespace ZELM {

namespace {

struct PlainType {
    const std::type_info* type;
    std::size_t size;
};

// Filled while the program starts; few point classes exist.
constexpr int maxPlainTypes = 4;
PlainType plainTypes[maxPlainTypes];
int plainTypeCount = 0;

// The slot size of a point that has nothing to destroy, or 0. The types are compared by address: a
// type known under two addresses only takes the destructor call.
template <class T> std::size_t plainSlotSize(const _ScanPoint<T>& point) {
    if (point.getProxy() != nullptr)
        return 0;
    const std::type_info* type = &typeid(point);
    if (type == &typeid(_ScanPoint<T>))
        return sizeof(_ScanPoint<T>);
    for (int i = 0; i < plainTypeCount; ++i) {
        if (plainTypes[i].type == type)
            return plainTypes[i].size;
    }
    return 0;
}

} // namespace

template <class T> _ScanPoint<T>::_ScanPoint() = default;

template <class T> _ScanPoint<T>::_ScanPoint(T x, T y, T z) : position_(x, y, z) {}

template <class T> _ScanPoint<T>::~_ScanPoint() {
    delete extensionList();
}

template <class T> ExtensionList* _ScanPoint<T>::ensureExtensionList(const ExtensionList* initial) {
    if (ExtensionList* existing = extensionList())
        return existing;
    setProxy(initial != nullptr ? new ExtensionList(*initial) : new ExtensionList());
    return nullptr;
}

template <class T>
bool _ScanPoint<T>::declarePlainType(const std::type_info& type, std::size_t size) noexcept {
    for (int i = 0; i < plainTypeCount; ++i) {
        if (plainTypes[i].type == &type)
            return true;
    }
    // Past the table's room the class simply keeps its destructor call.
    if (plainTypeCount < maxPlainTypes)
        plainTypes[plainTypeCount++] = PlainType{&type, size};
    return true;
}

template <class T> void _ScanPoint<T>::deletePoints(_ScanPoint* const* points, std::size_t count) noexcept {
    constexpr std::size_t batch = 256;
    // Far enough ahead for the fetch to arrive; the points are reached through pointers.
    constexpr std::size_t prefetchDistance = 32;
    void* slots[batch];
    std::size_t pending = 0;
    // The class of the pending slots: a line's points are nearly always of one class.
    const std::type_info* pendingType = nullptr;
    std::size_t pendingSize = 0;
    for (std::size_t i = 0; i < count; ++i) {
        __builtin_prefetch(points[i + prefetchDistance < count ? i + prefetchDistance : i]);
        _ScanPoint* point = points[i];
        if (point == nullptr)
            continue;
        const std::type_info* type = &typeid(*point);
        if (type != pendingType || point->getProxy() != nullptr || pending == batch) [[unlikely]] {
            const std::size_t size = plainSlotSize(*point);
            if (size == 0) {
                delete point;
                continue;
            }
            ScanPointPool::releaseRun(pendingSize, pending, slots);
            pending = 0;
            pendingType = type;
            pendingSize = size;
        }
        slots[pending++] = point;
    }
    ScanPointPool::releaseRun(pendingSize, pending, slots);
}

template <class T>
void _ScanPoint<T>::releasePlainPoints(_ScanPoint* const* points, std::size_t count,
                                       std::size_t slotSize) noexcept {
#if defined(ZELM_CHECK_PLAIN_RELEASE)
    for (std::size_t i = 0; i < count; ++i) {
        if (points[i] != nullptr && plainSlotSize(*points[i]) != slotSize) {
            std::fputs("_ScanPoint: a point released as plain is not\n", stderr);
            std::abort();
        }
    }
#endif
    constexpr std::size_t batch = 256;
    void* slots[batch];
    for (std::size_t first = 0; first < count; first += batch) {
        const std::size_t n = std::min(batch, count - first);
        for (std::size_t i = 0; i < n; ++i)
            slots[i] = points[first + i];
        ScanPointPool::releaseRun(slotSize, n, slots);
    }
}

template class _ScanPoint<double>;

// Slots are 8-byte aligned; a point class needing more must bring its own operator new.
static_assert(alignof(_ScanPoint<double>) <= 8);
// vtable, proxy (the list) and the position with its own vtable: nothing more per point.
static_assert(sizeof(_ScanPoint<double>) == 48);

} // namespace ZELM
