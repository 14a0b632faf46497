#pragma once

#include "core/math_vector.h"
#include "core/scan_set.h"
#include "fit/fit_point_view.h"

namespace ZELM {

// The points of the S-type corner's outer faces, found from straight pieces of the scan lines rather than
// from fixed shares of them: lines at an angle to the step, or a wide middle face, leave the step inside
// a line's first or last third, and lines near the scan's sides start or end on the middle face.
//
// Every scan line of the surface is cut into windows of a tenth of the mean number of selected points
// per line (at least kLeastWindow), each fitted by a straight line. The scan's noise is the median of the
// windows' robust scales; a window whose scale is within kStraightScales of it is straight. The outer
// faces are the faces most of the straight windows lie on: the direction shared by the most straight
// windows (within kDirectionScales of the windows' own direction uncertainty, scale x sqrt (12 / z) over
// the window's length) is the outer faces' direction in the scan planes; a straight window in that
// direction lies on an outer face. Along a line the step is the largest sideways jump between one such
// window and the next, beyond kJumpScales noise scales and the drift the direction's uncertainty allows
// over their distance: the windows before it lie on the start face, those after it on the end face.
// Where fewer than kLeastLines lines show the step (lines at a steep angle to it on a narrow scan, each
// seeing one outer face), the lines whose outer windows show no jump are told apart across the scan
// planes: a face's offset in each scan plane moves in step with the plane's position, alike for both
// faces, and jumps once, in the lines' order, from one face to the other; the side whose windows lie
// nearer their lines' starts is the start face. Where that fails too, the windows are cut again at
// kLeastWindow points: an outer face narrower than a window holds none.
//
// The selected points (level at least minLevel) of the start face's windows go to `start`, of the end
// face's to `end`. Returns false, with the views cleared, when neither finds both faces.
bool _gatherOuterFaces(const _ScanSurface<double>& surface, int minLevel, int meanPoints,
                       const MathVector& scanNormal, _FitPointView& start, _FitPointView& end);

} // namespace ZELM
