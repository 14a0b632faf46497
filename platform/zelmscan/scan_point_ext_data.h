#pragma once

#include "platform/zelmutil/extension_item.h"

namespace ZELM {

inline constexpr GUID ScanPointExtDataKey{
    0x2F9D64B0, 0x8E37, 0x4A15, {0xA6, 0x0C, 0x5B, 0x91, 0xE2, 0x48, 0x7D, 0x13}};

// One value attached to a scan point (the deviation that colours it).
template <class T> class ScanPointExtData : public ExtensionItem {
public:
    // A new item holding 0, owned by the caller.
    static ScanPointExtData* create() { return new ScanPointExtData(); }

    void setData(T value) noexcept { data_ = value; }
    T getData() const noexcept { return data_; }

    const GUID& getKey() const override { return ScanPointExtDataKey; }
    ExtensionItem* clone() const override { return new ScanPointExtData(*this); }
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;
    bool isEqual(const ExtensionItem& other) const override;

private:
    T data_{};
};

extern template class ScanPointExtData<double>;

} // namespace ZELM
