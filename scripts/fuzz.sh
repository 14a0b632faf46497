#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short, fixed time from a copy of its seed
# corpus (and its dictionary, where the format is text), all targets at once. Any crash, leak or UBSan
# report fails the run. Usage: scripts/fuzz.sh [seconds per target, default 20]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-20}"
"$root/scripts/deps.sh"
build="$root/build-fuzz"
# Without -Werror: clang warns where GCC does not, and the GCC builds are the ones that hold that line.
# Line tables are all a crash report needs; full debug information only slows the build.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DORBISK_FUZZ=ON -DORBISK_WERROR=OFF -DORBISK_TESTS=ON -DORBISK_BENCH=OFF >/dev/null
targets=()
for corpus in "$root"/tests/fuzz/corpus/*/; do
  targets+=("fuzz_$(basename "$corpus")")
done
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One run: the seeds are copied, so what the run adds to its corpus never lands in the source tree.
run_one() {
  local name="$1" root="$2" build="$3" work="$4" seconds="$5"
  local corpus="$work/$name" dict="$root/tests/fuzz/dict/$name.dict" options=()
  cp -r "$root/tests/fuzz/corpus/$name" "$corpus"
  [ -f "$dict" ] && options+=("-dict=$dict")
  if "$build/tests/fuzz/fuzz_$name" "$corpus" "${options[@]}" -max_total_time="$seconds" \
      -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 -artifact_prefix="$work/$name-" \
      >"$work/$name.log" 2>&1; then
    echo "fuzz_$name: $(grep -E '^Done ' "$work/$name.log" | tail -1)"
  else
    echo "fuzz_$name FAILED:"
    tail -n 60 "$work/$name.log"
    return 1
  fi
}
export -f run_one

printf '%s\n' "${targets[@]#fuzz_}" |
  xargs -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {} "$root" "$build" "$work" "$seconds"
