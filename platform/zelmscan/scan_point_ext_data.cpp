#include "platform/zelmscan/scan_point_ext_data.h"

#include <cmath>

#include "platform/zelmutil/extension_item_text.h"

namespace ZELM {

template <class T> void ScanPointExtData<T>::write(std::ostream& os) const {
    writeItemField(os, data_);
}

template <class T> void ScanPointExtData<T>::read(std::istream& is) {
    data_ = readItemDouble(is);
}

// NaN counts as equal to NaN, so an item read back from its text equals the item written.
template <class T> bool ScanPointExtData<T>::isEqual(const ExtensionItem& other) const {
    const auto* item = dynamic_cast<const ScanPointExtData*>(&other);
    return item != nullptr && (data_ == item->data_ || (std::isnan(data_) && std::isnan(item->data_)));
}

template class ScanPointExtData<double>;

} // namespace ZELM
