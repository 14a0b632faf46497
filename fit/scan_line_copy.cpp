#include "fit/scan_line_copy.h"

#include "fit/feat_scan_point.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

std::unique_ptr<_ScanLine<double>> _copyFitLine(const _ScanLine<double>& source) {
    auto copy = std::make_unique<_ScanLine<double>>(0u);
    copy->IsRectified = source.IsRectified;
    copy->points.reserve(source.points.size());
    for (_ScanPoint<double>* point : source.points) {
        copy->points.push_back(new _FeatScanPoint<double>(_fitPoint(point)));
    }
    return copy;
}

void _deletePoint(_ScanLine<double>& line, std::size_t index) {
    delete line.points[index];
    line.points.erase(line.points.begin() + static_cast<std::ptrdiff_t>(index));
}

} // namespace ZELM
