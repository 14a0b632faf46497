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

typedef float WideFloatLanes __attribute__((vector_size(64)));

// The kept lanes' values packed in a register and stored whole: a compressing store to memory is slow on
// some machines that have it. The widening and narrowing shuffles are the compiler's own (see pair()).
inline __attribute__((always_inline)) std::size_t storeKept(float* at, ShellFloatLanes values,
                                                            ShellLaneInts take) {
    const __mmask8 kept = _mm512_cmpneq_epi64_mask(__m512i(take), _mm512_setzero_si512());
    const WideFloatLanes wide = __builtin_shufflevector(values, ShellFloatLanes{}, 0, 1, 2, 3, 4, 5, 6, 7, 8,
                                                        9, 10, 11, 12, 13, 14, 15);
    const WideFloatLanes packed = WideFloatLanes(_mm512_maskz_compress_ps(__mmask16(kept), __m512(wide)));
    const ShellFloatLanes low = __builtin_shufflevector(packed, packed, 0, 1, 2, 3, 4, 5, 6, 7);
    __builtin_memcpy(at, &low, sizeof(low));
    return std::size_t(__builtin_popcount(unsigned(kept)));
}

} // namespace

#include "fit/sphere_shell_lane_walks.inc"

const ShellLaneWalks kAvx512ShellLaneWalks{sumLineChecked, labelLineChecked, measureLineChecked,
                                           keepLineChecked};

} // namespace ZELM
