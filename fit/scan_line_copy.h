#pragma once

#include <cstddef>
#include <memory>

#include "core/scan_line.h"

namespace ZELM {

// Working copy of a scan line for the fits that delete points as they go: the source's IsRectified
// flag and one fit point per source point, carrying its residual and level.
std::unique_ptr<_ScanLine<double>> _copyFitLine(const _ScanLine<double>& source);

// Deletes point `index` of the line and closes the gap.
void _deletePoint(_ScanLine<double>& line, std::size_t index);

} // namespace ZELM
