#include "feature/feat_extraction.h"

#include "core/scan_set.h"
#include "fit/feat_scan_point.h"

namespace ZELM {

template <class T> std::unique_ptr<_ScanSet<T>> _makeExtractionScratch(const _ScanSet<T>& input) {
    return std::unique_ptr<_ScanSet<T>>(_makeFeatScanSet(input, 100));
}

void _raiseExtractionNotAvailable(const std::string& kindName) {
    struct NoScratch {};
    _runExtraction(std::make_unique<NoScratch>(), [&](FeatScratch<NoScratch>&) -> int {
        const std::string text = "Extraction of " + kindName + " is not available yet";
        throw EFeatFeatureNotFound(text.c_str());
    });
    throw EFeatException(); // not reached: the frame always raises for this body
}

template std::unique_ptr<_ScanSet<double>> _makeExtractionScratch(const _ScanSet<double>&);

} // namespace ZELM
