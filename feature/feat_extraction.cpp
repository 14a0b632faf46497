/*
 * Builds an extractor's working copy of a scan set at level 100 and hands it to the caller as a
 * unique_ptr.
 */
#include "feature/feat_extraction.h"

#include "core/scan_set.h"
#include "fit/feat_scan_point.h"

namespace ZELM {

template <class T> std::unique_ptr<_ScanSet<T>> _makeExtractionScratch(const _ScanSet<T>& input) {
    return std::unique_ptr<_ScanSet<T>>(_makeFeatScanSet(input, 100));
}

template std::unique_ptr<_ScanSet<double>> _makeExtractionScratch(const _ScanSet<double>&);

} // namespace ZELM
