#pragma once

#include <cstdint>

// Vectors of the shell walks' lanes (GCC vector extensions), one element per lane. A comparison gives a
// mask of all ones (true) or zeros per lane.

namespace ZELM {

typedef double ShellLanes __attribute__((vector_size(64)));
typedef double ShellHalfLanes __attribute__((vector_size(32)));
typedef std::int64_t ShellLaneInts __attribute__((vector_size(64)));
typedef std::uint64_t ShellLaneWords __attribute__((vector_size(64)));
typedef float ShellFloatLanes __attribute__((vector_size(32)));
typedef std::uint32_t ShellFloatLaneBits __attribute__((vector_size(32)));

} // namespace ZELM
