#pragma once

namespace ZELM {

// Registers LMScanFrameInfo and ScanPointExtData<double> with ExtensionItemFactory, so extension lists
// read from text re-create them. Done once at start-up by the library itself; calling it again is
// harmless.
void registerScanExtensionItems();

} // namespace ZELM
