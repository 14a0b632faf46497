#pragma once

#include "platform/zelmutil/cb_functor.h"

namespace ZELM {

template <class T> class _ScanSet;
template <class T> class _ScanSurface;
template <class T> class _ScanFrame;
template <class T> class _ScanPoint;

// Where a walk over scan data stands: forEachPoint fills the pointers level by level and clears
// each one when it leaves that level.
class ScanCursor {
public:
    _ScanSet<double>* scanSet = nullptr;
    _ScanSurface<double>* surface = nullptr;
    _ScanFrame<double>* frame = nullptr;
    _ScanPoint<double>* point = nullptr;
};

// The per-point callback of forEachPoint: reads the current point and its containers from the cursor.
using ScanPointCallback = CBFunctor1<ScanCursor&>;

} // namespace ZELM
