/*
 * Empties a scan line, or builds a new line of fit points at one level from a scan line's points.
 */
#include "fit/feat_scan_line.h"

#include "fit/feat_scan_point.h"
#include "fit/new_fit_point.h"

namespace ZELM {

void _clearScanLine(_ScanLine<double>& line) {
    line.clear();
}

std::unique_ptr<_ScanLine<double>> _copyToFeatScanPoints(const _ScanLine<double>& source, int level) {
    auto copy = _newEmptyScanLine();
    copy->IsRectified = source.IsRectified;
    _appendFeatScanPoints(copy->points, source.points, level);
    return copy;
}

} // namespace ZELM
