/*
 * Constructors point the proxy at the container's own list; reads map every failure to one
 * exception.
 */
#include "core/scan_container.h"

#include <istream>

#include "errors/rv_exception.h"

namespace ZELM {

template <class T> _ScanContainer<T>::_ScanContainer() {
    setProxy(&extensions_);
}

template <class T>
_ScanContainer<T>::_ScanContainer(const _ScanContainer& other)
    : ExtensionInterface(other), extensions_(other.extensions_) {
    // Re-pointed after copying, so the proxy names this copy's list.
    setProxy(&extensions_);
}

template <class T> _ScanContainer<T>::~_ScanContainer() = default;

template <class T> void _ScanContainer<T>::readExtensions(std::istream& in) {
    try {
        in >> extensions_;
    } catch (const ERVException&) {
        throw EScanContainerBadRead();
    }
    // A stream failure without a throw ends the same way.
    if (in.fail())
        throw EScanContainerBadRead();
}

template class _ScanContainer<double>;

} // namespace ZELM
