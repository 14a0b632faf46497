#pragma once

namespace ZELM {

class ExtensionItem;

// Non-owning view of an item held by an extension list; destroying the handle leaves the item alone.
class ExtensionItemHandle {
public:
    explicit ExtensionItemHandle(ExtensionItem* body = nullptr) noexcept : body_(body) {}

    ExtensionItem* getBody() const noexcept { return body_; }

private:
    ExtensionItem* body_;
};

} // namespace ZELM
