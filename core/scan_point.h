#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "core/geo_point.h"
#include "core/scan_point_pool.h"
#include "platform/zelmutil/extension_interface.h"
#include "platform/zelmutil/extension_list.h"

namespace ZELM {

// One measured point (micrometres) with an extension list made on first use. The list the point owns
// is its proxy, so the point keeps no second pointer to it. Points come from ScanPointPool; each one
// can still be deleted on its own. A derived point class must not install a proxy of its own.
template <class T> class _ScanPoint : public ExtensionInterface {
public:
    _ScanPoint();
    _ScanPoint(T x, T y, T z);
    // Inline: lines copy millions of points, and most have no extension list to copy.
    _ScanPoint(const _ScanPoint& other) : ExtensionInterface(other), position_(other.position_) {
        if (other.extensionList() != nullptr) [[unlikely]]
            ensureExtensionList(other.extensionList());
    }
    _ScanPoint& operator=(const _ScanPoint&) = delete;
    ~_ScanPoint() override;

    _GeoPoint<T> getPoint() const { return position_; }
    _GeoPoint<T>& position() { return position_; }
    const _GeoPoint<T>& position() const { return position_; }

    ExtensionList* extensionList() const { return static_cast<ExtensionList*>(getProxy()); }

    // Returns the list the point already has; otherwise installs a copy of `initial` (or an empty
    // list when it is null) and returns null.
    ExtensionList* ensureExtensionList(const ExtensionList* initial);

    // The size argument is the size of the most derived class, so derived points share the pool too.
    static void* operator new(std::size_t size) { return ScanPointPool::allocate(size); }
    static void operator delete(void* slot, std::size_t size) noexcept { ScanPointPool::release(slot, size); }

    // Deletes each point (null entries are passed over). A point without an extension list whose class
    // is _ScanPoint or one declared plain has nothing to destroy: it skips the destructor call, and the
    // slots of such points go back to the pool in runs.
    static void deletePoints(_ScanPoint* const* points, std::size_t count) noexcept;

    // Deletes points that the caller knows to be of a class declared plain, in slots of slotSize bytes,
    // none with an extension list (null entries are passed over): the slots go back to the pool from the
    // pointers alone, no point is read. The sanitised builds check each point first and abort on one
    // that is not so.
    static void releasePlainPoints(_ScanPoint* const* points, std::size_t count,
                                   std::size_t slotSize) noexcept;

    // Declares a class derived from _ScanPoint whose own members and bases have nothing to destroy, so
    // that deletePoints may end its points without a destructor call. Called once, before such points
    // are deleted (a namespace-scope initialiser of the class's own source); returns true.
    template <class Plain> static bool declarePlainClass() noexcept {
        static_assert(std::is_base_of_v<_ScanPoint, Plain>);
        static_assert(sizeof(Plain) <= ScanPointPool::maxPooledSize());
        return declarePlainType(typeid(Plain), sizeof(Plain));
    }

private:
    static bool declarePlainType(const std::type_info& type, std::size_t size) noexcept;

    _GeoPoint<T> position_;
};

extern template class _ScanPoint<double>;

// Appends to `out` a new `Copy` of each source point, in order, with slots taken from the pool in runs;
// `made(copy, source)`, which must not throw, finishes each copy. `Copy` is _ScanPoint<T> or a class derived
// from it with the pool's new and delete. On an exception the copies appended so far stay in `out`.
template <class Copy, class T, class Made>
void _appendPointCopies(std::vector<_ScanPoint<T>*>& out, const std::vector<_ScanPoint<T>*>& source,
                        Made made) {
    static_assert(std::is_base_of_v<_ScanPoint<T>, Copy>);
    static_assert(std::is_nothrow_invocable_v<Made&, Copy&, const _ScanPoint<T>&>);
    constexpr std::size_t batch = 256;
    // Far enough ahead for the fetch to arrive: both streams are reached through pointers.
    constexpr std::size_t prefetchDistance = 16;
    void* slots[batch];
    _ScanPoint<T>* copies[batch];
    out.reserve(out.size() + source.size());
    _ScanPoint<T>* const* from = source.data();
    for (std::size_t first = 0; first < source.size(); first += batch) {
        const std::size_t count = std::min(batch, source.size() - first);
        ScanPointPool::allocateRun(sizeof(Copy), count, slots);
        std::size_t done = 0;
        try {
            for (; done < count; ++done) {
                if (done + prefetchDistance < count) {
                    __builtin_prefetch(from[first + done + prefetchDistance]);
                    __builtin_prefetch(slots[done + prefetchDistance], 1);
                }
                auto* copy = ::new (slots[done]) Copy(*from[first + done]);
                copies[done] = copy;
                made(*copy, *from[first + done]);
            }
        } catch (...) {
            out.insert(out.end(), copies, copies + done);
            ScanPointPool::releaseRun(sizeof(Copy), count - done, slots + done);
            throw;
        }
        out.insert(out.end(), copies, copies + count); // reserved: cannot throw
    }
}

} // namespace ZELM
