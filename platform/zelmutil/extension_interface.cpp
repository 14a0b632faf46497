/*
 * Default keyed item operations: each one forwards to the proxy installed through setProxy, and
 * raises EExtensionNotPresent when no proxy is installed. An object without a proxy therefore
 * behaves as if it holds no items.
 */
#include "platform/zelmutil/extension_interface.h"

#include <memory>

#include "platform/zelmutil/extension_errors.h"
#include "platform/zelmutil/extension_item.h"

namespace ZELM {

ExtensionItem::~ExtensionItem() = default;

ExtensionInterface::~ExtensionInterface() = default;

ExtensionItemHandle ExtensionInterface::findItem(unsigned index) const {
    if (proxy_ == nullptr)
        throw EExtensionNotPresent();
    return proxy_->findItem(index);
}

ExtensionItemHandle ExtensionInterface::findItem(const GUID& key) const {
    if (proxy_ == nullptr)
        throw EExtensionNotPresent();
    return proxy_->findItem(key);
}

ExtensionItemHandle ExtensionInterface::addItem(ExtensionItem* item) {
    // Ownership is taken before the proxy check, so the item is deleted when the check raises.
    // This keeps the rule that addItem owns what it was given.
    std::unique_ptr<ExtensionItem> owned(item);
    if (proxy_ == nullptr)
        throw EExtensionNotPresent(); // no list to hold it
    return proxy_->addItem(owned.release());
}

void ExtensionInterface::removeItem(const ExtensionItemHandle& handle) {
    if (proxy_ == nullptr)
        throw EExtensionNotPresent();
    proxy_->removeItem(handle);
}

void ExtensionInterface::removeItem(const GUID& key) {
    if (proxy_ == nullptr)
        throw EExtensionNotPresent();
    proxy_->removeItem(key);
}

unsigned ExtensionInterface::getIndex(const GUID& key) const {
    if (proxy_ == nullptr)
        throw EExtensionNotPresent();
    return proxy_->getIndex(key);
}

} // namespace ZELM
