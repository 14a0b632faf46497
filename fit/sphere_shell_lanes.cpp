/*
 * Picks the shell lane walks from the processor's features: AVX-512 F and DQ first, then AVX2,
 * otherwise the sequential walks. A test hook can override the pick through an atomic pointer that
 * is read on every call; null restores the machine's walks.
 */
#include "fit/sphere_shell_lanes.h"

#include <atomic>

namespace ZELM {

namespace {

std::atomic<const ShellLaneWalks*> forced{nullptr};

const ShellLaneWalks& machineWalks() {
    static const ShellLaneWalks& walks =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") ? kAvx512ShellLaneWalks
        : __builtin_cpu_supports("avx2")                                        ? kAvx2ShellLaneWalks
                                                                                : kSequentialShellWalks;
    return walks;
}

} // namespace

const ShellLaneWalks& shellLaneWalks() {
    const ShellLaneWalks* walks = forced.load(std::memory_order_relaxed);
    return walks != nullptr ? *walks : machineWalks();
}

void forceShellLaneWalks(const ShellLaneWalks* walks) {
    forced.store(walks, std::memory_order_relaxed);
}

} // namespace ZELM
