#pragma once

#include <cmath>

#include "core/math_stat.h"

namespace ZELM {

// One-sigma error from the sum of squares, the sample count and the mean. Rounding can push the
// radicand slightly below 0 when every deviation is the same; it is clamped there so that a perfect
// fit reports 0 instead of NaN. A NaN radicand is passed on for the MathStat check to reject.
inline double _oneSigmaError(double sumOfSquares, unsigned n, double mean) {
    double radicand = (sumOfSquares - n * mean * mean) / (n - 1.0);
    if (radicand < 0.0)
        radicand = 0.0;
    return std::sqrt(radicand);
}

// Writes a fit's statistics in the order the fits use: sample size and the three values first, then the
// three errors, each through its validating setter, so a failed check leaves the fields before it written.
template <class T>
void _fillFitStat(MathStat<T>& stat, unsigned sampleSize, T meanValue, T maxValue, T minValue, T averageError,
                  T oneSigmaError, T maxError) {
    stat.setSampleSize(sampleSize);
    stat.setMeanValue(meanValue);
    stat.setMaxValue(maxValue);
    stat.setMinValue(minValue);
    stat.setAverageError(averageError);
    stat.setOneSigmaError(oneSigmaError);
    stat.setMaxError(maxError);
}

} // namespace ZELM
