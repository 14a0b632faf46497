#pragma once

#include "platform/zelmutil/extension_item_handle.h"
#include "platform/zelmutil/guid.h"

namespace ZELM {

class ExtensionItem;

// Keyed item operations. An object exposes them by installing a proxy (normally an ExtensionList it
// owns) to which every operation is forwarded. Without a proxy the object holds no items: lookups raise
// EExtensionNotPresent, and addItem deletes the item and raises EExtensionNotPresent too.
class ExtensionInterface {
public:
    virtual ~ExtensionInterface();

    // Index and key lookups raise EExtensionNotPresent when nothing matches.
    virtual ExtensionItemHandle findItem(unsigned index) const;
    virtual ExtensionItemHandle findItem(const GUID& key) const;
    // Takes ownership of the item, also when it raises: EExtensionExists for a key already present.
    virtual ExtensionItemHandle addItem(ExtensionItem* item);
    // Removes and deletes the item; EExtensionNotPresent when it is not held.
    virtual void removeItem(const ExtensionItemHandle& handle);
    virtual void removeItem(const GUID& key);
    virtual unsigned getIndex(const GUID& key) const;

    ExtensionInterface* getProxy() const noexcept { return proxy_; }

protected:
    ExtensionInterface() noexcept = default;
    // The copy gets no proxy: the proxy belongs to the object that installed it.
    ExtensionInterface(const ExtensionInterface&) noexcept {}
    ExtensionInterface& operator=(const ExtensionInterface&) noexcept { return *this; }

    void setProxy(ExtensionInterface* proxy) noexcept { proxy_ = proxy; }

private:
    ExtensionInterface* proxy_ = nullptr;
};

} // namespace ZELM
