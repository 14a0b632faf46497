#include "core/scan_point.h"

#include <memory>

namespace ZELM {

template <class T> _ScanPoint<T>::_ScanPoint() = default;

template <class T> _ScanPoint<T>::_ScanPoint(T x, T y, T z) : position_(x, y, z) {}

template <class T>
_ScanPoint<T>::_ScanPoint(const _ScanPoint& other) : ExtensionInterface(other), position_(other.position_) {
    if (other.extensionList() != nullptr)
        ensureExtensionList(other.extensionList());
}

template <class T> _ScanPoint<T>::~_ScanPoint() {
    delete extensionList();
}

template <class T> ExtensionList* _ScanPoint<T>::ensureExtensionList(const ExtensionList* initial) {
    if (ExtensionList* existing = extensionList())
        return existing;
    setProxy(initial != nullptr ? new ExtensionList(*initial) : new ExtensionList());
    return nullptr;
}

template class _ScanPoint<double>;

// Slots are 8-byte aligned; a point class needing more must bring its own operator new.
static_assert(alignof(_ScanPoint<double>) <= 8);
// vtable, proxy (the list) and the position with its own vtable: nothing more per point.
static_assert(sizeof(_ScanPoint<double>) == 48);

} // namespace ZELM
