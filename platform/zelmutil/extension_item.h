#pragma once

#include <iosfwd>

#include "platform/zelmutil/guid.h"

namespace ZELM {

// Polymorphic base of keyed items: one GUID key per kind. A kind that is to survive the text form of
// ExtensionList registers a creator with ExtensionItemFactory under its key.
class ExtensionItem {
public:
    virtual ~ExtensionItem();

    virtual const GUID& getKey() const = 0;
    virtual ExtensionItem* clone() const = 0;

    // The item's own payload, on one line with the list's item tags around it. read raises an error of
    // the ERVIOException family when the text is not a payload of this kind.
    virtual void write(std::ostream& os) const = 0;
    virtual void read(std::istream& is) = 0;

    // Same kind and same payload.
    virtual bool isEqual(const ExtensionItem& other) const = 0;

protected:
    ExtensionItem() = default;
    ExtensionItem(const ExtensionItem&) = default;
    ExtensionItem& operator=(const ExtensionItem&) = default;
};

} // namespace ZELM
