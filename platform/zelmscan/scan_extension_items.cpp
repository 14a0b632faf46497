/*
 * Registers a creator for each scan item kind under that kind's key.
 */
#include "platform/zelmscan/scan_extension_items.h"

#include "platform/zelmscan/lm_scan_frame_info.h"
#include "platform/zelmscan/scan_point_ext_data.h"
#include "platform/zelmutil/extension_item_factory.h"

namespace ZELM {

namespace {

// Each creator returns a new empty item that read then fills from text.
ExtensionItem* createLMScanFrameInfo() {
    return new LMScanFrameInfo();
}
ExtensionItem* createScanPointExtData() {
    return ScanPointExtData<double>::create();
}

} // namespace

void registerScanExtensionItems() {
    ExtensionItemFactory::registerKind(LMScanFrameInfoKey, &createLMScanFrameInfo);
    ExtensionItemFactory::registerKind(ScanPointExtDataKey, &createScanPointExtData);
}

} // namespace ZELM
