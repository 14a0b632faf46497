#!/usr/bin/env bash
# Builds Orbisk and starts it; the first argument, if any, is a BIN, LML or LMB file to open (Orbisk opens
# one file from its command line and names the others it did not open).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBISK_TESTS=OFF -DORBISK_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Orbisk needs a graphical display (X11 or Wayland); none was found." >&2
  exit 1
fi
[ -n "${WAYLAND_DISPLAY:-}" ] && export GDK_BACKEND=x11
exec "$build/app/wx/orbisk" "$@"
