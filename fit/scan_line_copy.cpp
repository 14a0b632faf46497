/*
 * Builds owned working copies of scan lines whose fit points carry each source point's residual
 * and level, so fits can delete points without touching the source.
 */
#include "fit/scan_line_copy.h"

#include "fit/feat_scan_point.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

std::unique_ptr<_ScanLine<double>> _copyFitLine(const _ScanLine<double>& source) {
    auto copy = std::make_unique<_ScanLine<double>>(0u);
    copy->IsRectified = source.IsRectified;
    _appendPointCopies<_FeatScanPoint<double>>(
        copy->points, source.points,
        [](_FeatScanPoint<double>& point, const _ScanPoint<double>& from) noexcept {
            // _fitPoint takes a non-const pointer; the source point is only read here.
            const _FeatScanPoint<double>& fitFrom = _fitPoint(const_cast<_ScanPoint<double>*>(&from));
            point.residual = fitFrom.residual;
            point.level = fitFrom.level;
        });
    return copy;
}

void _deletePoint(_ScanLine<double>& line, std::size_t index) {
    // The point is freed before its pointer is erased, since erasing first would lose it; index
    // must be below the point count.
    delete line.points[index];
    line.points.erase(line.points.begin() + static_cast<std::ptrdiff_t>(index));
}

} // namespace ZELM
