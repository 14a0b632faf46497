#pragma once

#include "platform/zelmutil/guid.h"

namespace ZELM {

class ExtensionItem;

// Registry of item kinds by key, so that a list read from text can re-create its items.
class ExtensionItemFactory {
public:
    using Creator = ExtensionItem* (*)();

    // Registering a key again replaces its creator.
    static void registerKind(const GUID& key, Creator creator);
    static bool isRegistered(const GUID& key);
    // A new empty item of the kind, owned by the caller; null for an unknown key.
    static ExtensionItem* create(const GUID& key);
};

} // namespace ZELM
