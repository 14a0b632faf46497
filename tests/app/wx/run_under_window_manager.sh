#!/usr/bin/env bash
# Runs a desktop program on a virtual screen of its own with a window manager, as a user's desktop
# has one, and fails when the program fails or prints a toolkit warning or error.
# Usage: run_under_window_manager.sh WIDTHxHEIGHT program [arguments...]
set -uo pipefail
screen="$1"
shift

output="$(mktemp)"
cleanup() {
  [ -n "${manager:-}" ] && kill "$manager" 2>/dev/null
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null
  rm -f "$output" "${displays:-}"
}
trap cleanup EXIT

# The server picks a free display and writes its number once it listens.
displays="$(mktemp)"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$displays" 2>/dev/null &
server=$!
for _ in $(seq 100); do
  [ -s "$displays" ] && break
  sleep 0.1
done
[ -s "$displays" ] || { echo "FAIL: the virtual screen did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$displays")"

openbox >/dev/null 2>&1 &
manager=$!
# The window manager is up once it owns the screen's manager selection.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

"$@" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}
if grep -Eq 'Gtk-CRITICAL|Gtk-WARNING|GLib-CRITICAL|GLib-GObject-CRITICAL|dconf-WARNING|pixman' "$output"; then
  echo "FAIL: the toolkit complained (lines above)"
  exit 1
fi
exit "$status"
