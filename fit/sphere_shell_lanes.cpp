#include "fit/sphere_shell_lanes.h"

#include <atomic>

namespace ZELM {

namespace {

std::atomic<bool> forcedPortable{false};

const ShellLaneWalks& machineWalks() {
    static const ShellLaneWalks& walks =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") ? kAvx512ShellLaneWalks
                                                                                : kPortableShellLaneWalks;
    return walks;
}

} // namespace

const ShellLaneWalks& shellLaneWalks() {
    return forcedPortable.load(std::memory_order_relaxed) ? kPortableShellLaneWalks : machineWalks();
}

void forcePortableShellLaneWalks(bool portable) {
    forcedPortable.store(portable, std::memory_order_relaxed);
}

} // namespace ZELM
