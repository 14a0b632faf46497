#!/usr/bin/env bash
# Builds every test with the sanitizers and runs them all; then builds (does not run) every target, the
# benchmarks included, optimised, so code that only breaks or warns with optimisation is caught too. The
# benchmarks are not built under the sanitizers: nothing runs them there. The optimised build is -O2 like the
# default build but without debug information, which nothing there reads and which slows the build.
# Job limits: CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL, each $(nproc) when unset.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
build_jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
test_jobs="${CTEST_PARALLEL_LEVEL:-$(nproc)}"

build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DORBISK_SANITIZE=ON -DORBISK_WERROR=ON -DORBISK_TESTS=ON -DORBISK_BENCH=OFF >/dev/null
cmake --build "$build" -j "$build_jobs"

optimised="$root/build-release"
cmake -S "$root" -B "$optimised" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DORBISK_WERROR=ON -DORBISK_TESTS=ON -DORBISK_BENCH=ON >/dev/null
cmake --build "$optimised" -j "$build_jobs"

cd "$build"
ctest --output-on-failure -j "$test_jobs" "$@"
