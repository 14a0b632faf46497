/*
 * Keeps extension items in insertion order, each owned through unique_ptr and found by a linear
 * search on its key, and writes or reads the list as tagged text. Reading builds a separate list
 * first and moves its items in only after the whole text has parsed. Copying clones every item. An
 * error in either case leaves the target list as it was.
 */
#include "platform/zelmutil/extension_list.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "errors/rv_exception.h"
#include "platform/zelmutil/extension_errors.h"
#include "platform/zelmutil/extension_item_factory.h"
#include "platform/zelmutil/tag_primitives.h"

namespace ZELM {

namespace {

const std::string kListTag = "ExtensionList";
const std::string kItemTag = "ExtensionItem";

GUID readKey(std::istream& is) {
    ignoreWhiteSpace(is);
    // A key is always exactly GUID_TEXT_LENGTH characters, so it is read as one block and then
    // parsed; a short stream or a malformed key raises.
    std::string text(GUID_TEXT_LENGTH, '\0');
    if (!is.read(text.data(), static_cast<std::streamsize>(text.size())))
        throw ERVIOAttributeNotRead();
    const auto key = parseGuid(text);
    if (!key)
        throw ERVIOAttributeNotRead();
    return *key;
}

// "<ExtensionItem {key}>": the key picks the kind whose reader takes the payload.
std::unique_ptr<ExtensionItem> readItem(std::istream& is) {
    if (!checkStartTag(is, kItemTag, false))
        throw ERVIOBadHeader();
    const GUID key = readKey(is);
    // The '>' must follow the key directly, with no blank before it.
    if (is.get() != '>')
        throw ERVIOAttributeNotRead();
    // The unique_ptr deletes the item if its read or the end tag check raises.
    std::unique_ptr<ExtensionItem> item(ExtensionItemFactory::create(key));
    if (!item)
        throw ERVIOAttributeNotRead(); // a kind this program does not know
    item->read(is);
    if (!checkEndTag(is, kItemTag))
        throw ERVIOBadFooter();
    return item;
}

// After white space, either another item or the list's end tag follows.
bool atListEnd(std::istream& is) {
    ignoreWhiteSpace(is);
    if (is.peek() != '<')
        throw ERVIOBadFooter();
    // The '<' is put back so that readItem or checkEndTag still finds the full tag. Only the
    // character after it decides, and '/' means the list's end.
    is.get();
    const bool end = is.peek() == '/';
    is.unget();
    return end;
}

} // namespace

// The base copy gives this list no proxy, and each item is cloned, so the two lists share nothing.
ExtensionList::ExtensionList(const ExtensionList& other) : ExtensionInterface(other) {
    items_.reserve(other.items_.size());
    for (const auto& item : other.items_)
        items_.emplace_back(item->clone());
}

ExtensionList& ExtensionList::operator=(const ExtensionList& other) {
    if (this != &other) {
        // Cloning into a temporary first means a clone that raises leaves this list unchanged.
        ExtensionList copy(other);
        items_ = std::move(copy.items_);
    }
    return *this;
}

ExtensionList::~ExtensionList() = default;

std::vector<std::unique_ptr<ExtensionItem>>::const_iterator ExtensionList::find(const GUID& key) const {
    return std::find_if(items_.begin(), items_.end(),
                        [&](const auto& item) { return item->getKey() == key; });
}

ExtensionItemHandle ExtensionList::findItem(unsigned index) const {
    if (index >= items_.size())
        throw EExtensionNotPresent();
    return ExtensionItemHandle(items_[index].get());
}

ExtensionItemHandle ExtensionList::findItem(const GUID& key) const {
    const auto found = find(key);
    if (found == items_.end())
        throw EExtensionNotPresent();
    return ExtensionItemHandle(found->get());
}

ExtensionItem* ExtensionList::lookupItem(const GUID& key) const noexcept {
    const auto found = find(key);
    return found == items_.end() ? nullptr : found->get();
}

ExtensionItemHandle ExtensionList::addItem(ExtensionItem* item) {
    std::unique_ptr<ExtensionItem> owned(item);
    // A duplicate key raises after owned has taken the item, so the rejected item is deleted.
    if (find(owned->getKey()) != items_.end())
        throw EExtensionExists();
    items_.push_back(std::move(owned));
    return ExtensionItemHandle(items_.back().get());
}

void ExtensionList::removeItem(const ExtensionItemHandle& handle) {
    // Matches by pointer identity, so a handle from another list raises even when an item with the
    // same key is held here.
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [&](const auto& item) { return item.get() == handle.getBody(); });
    if (found == items_.end())
        throw EExtensionNotPresent();
    // Erasing deletes the item, so handles to it no longer point at a live item, and every later
    // item moves down one index.
    items_.erase(found);
}

void ExtensionList::removeItem(const GUID& key) {
    const auto found = find(key);
    if (found == items_.end())
        throw EExtensionNotPresent();
    items_.erase(found);
}

unsigned ExtensionList::getIndex(const GUID& key) const {
    const auto found = find(key);
    if (found == items_.end())
        throw EExtensionNotPresent();
    return static_cast<unsigned>(found - items_.begin());
}

bool operator==(const ExtensionList& a, const ExtensionList& b) {
    // The four-iterator form also compares the lengths, so a list is never equal to a longer one
    // that starts with the same items.
    return std::equal(a.items_.begin(), a.items_.end(), b.items_.begin(), b.items_.end(),
                      [](const auto& x, const auto& y) { return x->isEqual(*y); });
}

void ExtensionList::write(std::ostream& os) const {
    writeSimpleStartTag(os, kListTag);
    for (const auto& item : items_) {
        // The key sits inside the start tag, where readItem expects it, and the payload follows
        // right after '>'.
        os << '<' << kItemTag << ' ' << item->getKey() << '>';
        item->write(os);
        writeEndTag(os, kItemTag);
    }
    writeEndTag(os, kListTag);
}

void ExtensionList::read(std::istream& is) {
    if (!checkStartTag(is, kListTag, true))
        throw ERVIOBadHeader();
    ExtensionList incoming;
    while (!atListEnd(is)) {
        std::unique_ptr<ExtensionItem> item = readItem(is);
        // Each key is checked against the items read so far, so a repeated key raises and nothing
        // is committed.
        if (incoming.find(item->getKey()) != incoming.items_.end())
            throw ERVIOAttributeNotRead(); // one item per key
        incoming.items_.push_back(std::move(item));
    }
    if (!checkEndTag(is, kListTag))
        throw ERVIOBadFooter();
    items_ = std::move(incoming.items_);
}

std::ostream& operator<<(std::ostream& os, const ExtensionList& list) {
    list.write(os);
    return os;
}

std::istream& operator>>(std::istream& is, ExtensionList& list) {
    list.read(is);
    return is;
}

} // namespace ZELM
