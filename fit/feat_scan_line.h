#pragma once

#include <memory>

#include "core/scan_line.h"

namespace ZELM {

// Deletes every point of the line and leaves it empty.
void _clearScanLine(_ScanLine<double>& line);

// A new line of fit points, one per source point in order (position and its own copy of the extension
// list, residual 0) at the given level, with the source's IsRectified flag.
std::unique_ptr<_ScanLine<double>> _copyToFeatScanPoints(const _ScanLine<double>& source, int level);

} // namespace ZELM
