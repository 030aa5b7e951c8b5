#!/bin/sh
# Runs the bot on every map in classic and speedrun mode, each run on a
# fresh store, and writes the table data/configurations/make_configs.py
# reads ("Min time" is set from it). Usage: time_all_maps.sh [AIRSTRAFE [OUT]]
# (OUT: another file to write, for comparing two builds' times with diff)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${1:-$root/build/play/app/airstrafe}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/scripts/lib/own-home.sh"
own_home "$work"
out=${2:-$root/data/configurations/bot_times.txt}
{
  echo "# Bot times per map (airstrafe play --headless --bot, fresh store, --max-seconds 300)."
  echo "# Written by bench/play/time_all_maps.sh; read by make_configs.py."
  echo "# map mode finished time deaths restarts length"
  for map in $(ls "$root/maps/data" | sed -n 's/\.json$//p' | sort); do
    length=$(python3 -c "import json,sys;print(json.load(open(sys.argv[1]))['length'])" "$root/maps/data/$map.json")
    for mode in classic speedrun; do
      rm -f "$work/p.sqlite"
      XDG_DATA_HOME=$work/data "$bin" play --headless --bot --map "$map" --mode "$mode" \
        --store "$work/p.sqlite" --max-seconds 300 2>"$work/err.txt" >"$work/out.json"
      python3 - "$work/out.json" "$length" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
t = s["time"] if s["finished"] else "-"
print(s["map"], s["mode"], "yes" if s["finished"] else "no", t, s["deaths"], s["restarts"], sys.argv[2])
PY
      echo "$map $mode" >&2
    done
  done
} >"$out"
echo "wrote $out" >&2
