#!/bin/sh
# Peak memory (maximum resident set) of `airstrafe play --headless --bot` on
# a few maps, each on a fresh store and data folder. Usage: peak_memory.sh [AIRSTRAFE]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${1:-$root/build/play/app/airstrafe}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/scripts/lib/own-home.sh"
own_home "$work"
for map in bhop_first bhop_max kzarg_longbhop; do
  rm -rf "$work/data" "$work/p.sqlite"
  XDG_DATA_HOME=$work/data /usr/bin/time -f "%M" -o "$work/rss" \
    "$bin" play --headless --bot --map "$map" --store "$work/p.sqlite" >/dev/null 2>&1
  echo "$map: peak RSS $(cat "$work/rss") KiB"
done
