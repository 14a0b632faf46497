#pragma once

#include "core/geo_line.h"
#include "core/geo_point.h"
#include "core/math_stat.h"
#include "core/scan_line.h"

namespace ZELM {

// Up to two straight segments of one scan line (for example two panels on either side of a gap), found
// by sliding a window of 3 points along the line's points at level 100 or more: the window line with the
// most points within three times the threshold wins (the second segment must run nearly parallel to the
// first). The winner and a few other window lines are grown: each takes the points within that limit (or,
// with neighbourSpacing, no farther than their nearest neighbour), is refitted to them and takes again
// until it takes no more; the largest growth becomes the segment, which is refitted to its points. The
// growth serves every caller: on the edge, square slot and hex hole scans it is no worse than taking the
// winner's points alone, and often better where the scan lines cross a border at an angle. Writes each segment's start and end point, the mean
// line of the segments and the residual statistics of the points near a segment, then replaces the
// line's points by copies of the remaining ones at level 100. Returns 0, or -1 (1 or 2 segments only, a
// line of at least 2 points, and a window line found for each segment).
int _extractLineSegments(_ScanLine<double>& line, unsigned segmentCount, _GeoLine<double>& meanLine,
                         MathStat<double>& stat, _GeoPoint<double>* segmentStarts,
                         _GeoPoint<double>* segmentEnds, double threshold, bool neighbourSpacing);

} // namespace ZELM
