#pragma once

#include <cstddef>

#include "core/geo_line.h"
#include "core/geo_point.h"
#include "core/scan_line.h"
#include "core/scan_surface.h"

namespace ZELM {

// The corner where a scan-line profile leaves a straight stretch. For each anchor in walking order (from
// the line's start, or from its end), the stretch of about twice the segment length after the anchor
// gives a reference line; probing on along it, the profile between the contact point (depth minus probe
// offset along the line) and the far point (the depth, or one probe offset after the contact) must turn by
// more than GapFlushMinVertexAngle, and the vertex is its point nearest to their midpoint. A step longer
// than the maximum step ends the profile there: the point before the gap is the vertex. The reference
// line of the last anchor examined is left in referenceLine. Raises EFeatInsufficientData when no vertex
// is found.
_GeoPoint<double> _findVertexPoint(const _ScanLine<double>& line, double probeOffset, double segmentLength,
                                   double depth, double maxStep, double tolerance, int level, bool fromEnd,
                                   _GeoLine<double>& referenceLine);

// The vertices of every scan line of the surface at the given level and residual 0: those found walking
// from each line's start in frame order, then those found walking from each line's end. The depth is the
// depth end minus the segment length (0 when not positive). The new line belongs to the caller. When
// startCount is given it receives how many of the vertices came from the walks from the lines' starts.
_ScanLine<double>* _extractVertexLine(const _ScanSurface<double>& surface, double maxStep, double probeOffset,
                                      double segmentLength, double depthEnd, double tolerance, int level,
                                      std::size_t* startCount = nullptr);

} // namespace ZELM
