// The shell walks for machines with AVX-512 (F and DQ): one register per lane vector. Built with those
// instructions enabled; only called when the machine has them.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "fit/sphere_shell_lane_vectors.h"
#include "fit/sphere_shell_lanes.h"

namespace ZELM {

namespace {

#include "fit/sphere_shell_lane_groups.inc"

inline __attribute__((always_inline)) ShellLanes sqrtLanes(ShellLanes values) {
    return ShellLanes(_mm512_maskz_sqrt_pd(__mmask8(0xff), __m512d(values))); // the unmasked form warns
}

} // namespace

#include "fit/sphere_shell_lane_walks.inc"

const ShellLaneWalks kAvx512ShellLaneWalks{sumLineChecked, labelLineChecked, measureLineChecked};

} // namespace ZELM
