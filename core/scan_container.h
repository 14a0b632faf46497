#pragma once

#include <iosfwd>

#include "core/scan_cursor.h"
#include "platform/zelmutil/extension_interface.h"
#include "platform/zelmutil/extension_list.h"

namespace ZELM {

// Base of sets, surfaces, frames and lines: item operations go to the container's own list.
template <class T> class _ScanContainer : public ExtensionInterface {
public:
    ~_ScanContainer() override;

    // Calls `callback` once per point below this container; returns the number of points visited.
    virtual int forEachPoint(const ScanPointCallback& callback, ScanCursor& cursor) = 0;

    ExtensionList& extensionList() { return extensions_; }
    const ExtensionList& extensionList() const { return extensions_; }

    // Reads the container's extension list; any failure becomes EScanContainerBadRead.
    void readExtensions(std::istream& in);

protected:
    _ScanContainer();
    _ScanContainer(const _ScanContainer& other);
    _ScanContainer& operator=(const _ScanContainer&) = delete;

private:
    ExtensionList extensions_;
};

extern template class _ScanContainer<double>;

} // namespace ZELM
