#pragma once

#include <cstddef>

namespace ZELM {

// Stride between the points of one sub-sample: the line's point count divided by the sample size, or 1
// when that leaves fewer than 2 sub-samples. A sample size of 0 has no sub-samples to spread, so it
// counts as one as well.
inline std::size_t _subsampleStride(std::size_t pointCount, std::size_t sampleSize) {
    const std::size_t quotient = sampleSize == 0 ? 0 : pointCount / sampleSize;
    return quotient < 2 ? 1 : quotient;
}

// Reports a line too short to sub-sample on standard output: "line size = <n>" and a line end.
void _traceShortLine(std::size_t pointCount);

} // namespace ZELM
