#pragma once

#include "core/geo_point.h"
#include "core/scan_set.h"

namespace ZELM {

// Whether a located result (a corner line's point, the middle of a joint) lies within the extent of the
// points it came from: inside the box that bounds every point of the set,
// widened by a tenth of its diagonal. Faces that meet far beyond the
// data, taken from the wrong points, place their result there; a result within the data can be judged by
// the data, one outside it cannot.
bool _withinScanExtent(const _ScanSet<double>& set, const _GeoPoint<double>& located);

} // namespace ZELM
