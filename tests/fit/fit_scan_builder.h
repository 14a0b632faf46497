#pragma once

#include <memory>
#include <vector>

#include "core/scan_set.h"
#include "fit/feat_scan_point.h"
#include "tests/fit/fit_fixtures.h"

namespace ZELM::testing {

// A complete scan set of plain scan points: one surface per entry, one frame per line.
std::unique_ptr<_ScanSet<double>> makeScanSet(const std::vector<Lines>& surfaces);

// The same in fit points at the given level, made by the fit-point copy.
std::unique_ptr<_ScanSet<double>> makeFitSet(const Lines& lines, int level = 100);

// One scan line of fit points at the given level.
std::unique_ptr<_ScanLine<double>> makeFitLine(const Points& points, int level = 100);

const _ScanSurface<double>& firstSurface(const _ScanSet<double>& set);

// The fit points in walking order.
std::vector<_FeatScanPoint<double>*> fitPoints(const _ScanSet<double>& set);
std::vector<_FeatScanPoint<double>*> fitPoints(const _ScanLine<double>& line);

} // namespace ZELM::testing
