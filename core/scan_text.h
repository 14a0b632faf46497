#pragma once

#include <iosfwd>

#include "core/scan_frame.h"
#include "core/scan_line.h"
#include "core/scan_point.h"
#include "core/scan_surface.h"

namespace ZELM {

// Tagged text of scan data: a ScanSurface element holding ScanFrame elements, each with its transform
// and ScanLine, each line holding ScanPoint elements, and every container's extension list.
// The counts in the text are only announcements: storage grows with each element actually read, and a
// read that fails leaves what it had appended before the failing element (a surface then stays
// incomplete). Errors are those of the tagged-text input family.

std::ostream& operator<<(std::ostream& out, const _ScanSurface<double>& surface);
std::ostream& operator<<(std::ostream& out, const _ScanLine<double>& line);

std::istream& operator>>(std::istream& in, _ScanSurface<double>& surface);
std::istream& operator>>(std::istream& in, _ScanFrame<double>& frame);
std::istream& operator>>(std::istream& in, _ScanLine<double>& line);
std::istream& operator>>(std::istream& in, _ScanPoint<double>& point);

} // namespace ZELM
