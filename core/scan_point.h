#pragma once

#include <cstddef>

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
    _ScanPoint(const _ScanPoint& other);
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

private:
    _GeoPoint<T> position_;
};

extern template class _ScanPoint<double>;

} // namespace ZELM
