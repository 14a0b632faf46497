#include "platform/zelmutil/extension_item_factory.h"

#include <map>

namespace ZELM {

namespace {

// Built on first use, so kinds may register from static initialisers of any library.
std::map<GUID, ExtensionItemFactory::Creator>& registry() {
    static std::map<GUID, ExtensionItemFactory::Creator> kinds;
    return kinds;
}

} // namespace

void ExtensionItemFactory::registerKind(const GUID& key, Creator creator) {
    registry()[key] = creator;
}

bool ExtensionItemFactory::isRegistered(const GUID& key) {
    return registry().contains(key);
}

ExtensionItem* ExtensionItemFactory::create(const GUID& key) {
    const auto found = registry().find(key);
    return found == registry().end() ? nullptr : found->second();
}

} // namespace ZELM
