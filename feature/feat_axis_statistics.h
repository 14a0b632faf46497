#pragma once

#include "core/math_stat.h"

namespace ZELM {

// Statistics of one fit of an extraction, stored under the fit's axis key (0, 1 or 2).
template <class T> struct FeatAxisStatistics {
    MathStat<T> statistics;
    int axis = 0;
};

} // namespace ZELM
