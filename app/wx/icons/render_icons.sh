#!/usr/bin/env bash
# Renders the icon's PNG sizes from orbisk.svg (needs rsvg-convert from librsvg2-bin); the PNGs are
# committed, so building never needs it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" orbisk.svg -o "orbisk_$size.png"
done
