#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "core/geo_line.h"
#include "core/scan_line.h"

namespace ZELM {

// The straightest window of the stretch [a, b) of a scan line. For every window start j = a, ..., b - z - 1
// whose window [j, j + z) holds at least two points of level >= minLevel, the line is fitted to the window
// with one outlier pass at the tolerance (_fitLineInRange: its residuals and the levels it leaves stay for
// the following windows), and counted by the points of the stretch, whatever their level, within the
// tolerance of it. The window with the greatest count wins; of equal counts the later one. Returns false,
// with `best` unchanged, when no window holds two such points.
//
// The windows are slid with running sums and the counts taken over a tree of bounded segments, so a long
// stretch costs about its length times its logarithm instead of its square; residuals, levels and the
// winning line are those of fitting and counting every window in full, windows whose outlier pass leaves
// too few points being fitted in full.
bool _findStraightestWindow(const _ScanLine<double>& line, std::size_t a, std::size_t b, std::size_t z,
                            int minLevel, double tolerance, _GeoLine<double>& best);

// While `counts` is set (the tests set it), each window's start in the line and count are appended to it
// in window order on this thread, so that every count, not only the winner's, can be held to counting
// every point; nullptr stops the recording.
void _recordStraightestWindowCounts(std::vector<std::pair<std::size_t, int>>* counts);

} // namespace ZELM
