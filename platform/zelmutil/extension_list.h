#pragma once

#include <iosfwd>
#include <memory>
#include <vector>

#include "platform/zelmutil/extension_interface.h"
#include "platform/zelmutil/extension_item.h"

namespace ZELM {

// Owning, ordered list of extension items with at most one item per key.
//
// Text form; reading stops right after the list's end tag:
//   <ExtensionList>
//   <ExtensionItem {key}> payload</ExtensionItem>
//   </ExtensionList>
// Reading re-creates each item through ExtensionItemFactory; a text that is not such a list, or that
// holds an unknown or repeated key, raises an error of the ERVIOException family and leaves the list
// unchanged.
class ExtensionList : public ExtensionInterface {
public:
    ExtensionList() = default;
    ExtensionList(const ExtensionList& other);
    ExtensionList& operator=(const ExtensionList& other);
    ExtensionList(ExtensionList&&) noexcept = default;
    ExtensionList& operator=(ExtensionList&&) noexcept = default;
    ~ExtensionList() override;

    ExtensionItemHandle findItem(unsigned index) const override;
    ExtensionItemHandle findItem(const GUID& key) const override;
    ExtensionItemHandle addItem(ExtensionItem* item) override;
    void removeItem(const ExtensionItemHandle& handle) override;
    void removeItem(const GUID& key) override;
    unsigned getIndex(const GUID& key) const override;

    // The item of the key, or null: for callers that expect a miss often, where an exception per
    // lookup would cost more than the work itself.
    ExtensionItem* lookupItem(const GUID& key) const noexcept;

    std::size_t size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }

    // Same keys in the same order with equal payloads.
    friend bool operator==(const ExtensionList& a, const ExtensionList& b);

    void write(std::ostream& os) const;
    void read(std::istream& is);

private:
    std::vector<std::unique_ptr<ExtensionItem>>::const_iterator find(const GUID& key) const;

    std::vector<std::unique_ptr<ExtensionItem>> items_;
};

std::ostream& operator<<(std::ostream& os, const ExtensionList& list);
std::istream& operator>>(std::istream& is, ExtensionList& list);

} // namespace ZELM
