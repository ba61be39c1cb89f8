#!/usr/bin/env bash
# Draws the examples' editors with the Linux build's orvane-snapshot, as the reference that the
# Windows build's pictures are compared with.
#   cmake/host-snapshots.sh SNAPSHOT-PROGRAM EXAMPLES-FOLDER OUT-FOLDER
# Writes OUT/effect@1.png, effect@2.png, instrument@1.png, instrument@2.png.
set -euo pipefail
snapshot="$1"
examples="$2"
out="$3"
if [ ! -x "$snapshot" ]; then
  echo "host-snapshots: no Linux orvane-snapshot at $snapshot: build the Linux tree first" \
    "(scripts/test does), or set ORVANE_HOST_BUILD_DIR" >&2
  exit 1
fi
mkdir -p "$out"
for project in effect instrument; do
  for scale in 1 2; do
    "$snapshot" "$examples/$project" -o "$out/$project@$scale.png" --scale "$scale" >/dev/null
  done
done
