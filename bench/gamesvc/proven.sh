#!/usr/bin/env bash
# Proven-score throughput: CLIENTS players each report a bot's run of
# bhop_first with its replay (POST /games/scores, then the verdict polled at
# GET /games/scores/reports/ID) for SECONDS, against a fresh airstrafe-server
# on loopback that re-simulates every replay (score proofs required, WORKERS
# verifier slots at once). Runs it twice side by side, with the cold verifier
# (a process per proof) and the warm one (a long-lived verifier per slot
# forking a child per proof). Prints per mode: proven scores per second and
# per verifier slot, the time from report to verdict (p50, p99) and the
# server's whole CPU for proving (its own, its verifiers' and their reaped
# children's) per proof and per minute of proven run.
#   bench/gamesvc/proven.sh [BUILD_DIR] [SECONDS] [CLIENTS] [WORKERS] [MODES]
# MODES: "cold warm" (default), or one of them.
# Needs python3 and curl.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
seconds=${2:-20}
clients=${3:-32}
workers=${4:-2}
modes=${5:-cold warm}
server_bin=$build/server/airstrafe-server
client_bin=$build/app/airstrafe
for tool in python3 curl; do
  command -v "$tool" >/dev/null || { echo "proven: $tool is missing" >&2; exit 1; }
done
[[ -x $server_bin && -x $client_bin ]] || { echo "proven: build $server_bin and $client_bin first" >&2; exit 1; }

work=$(mktemp -d)
server_pid=""
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
. scripts/lib/own-home.sh
own_home "$work"

start_server() {  # MODE
  [[ -n $server_pid ]] && { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true; }
  rm -rf "$work/data" && mkdir -p "$work/data"
  # Every client reports from this one address (its shares are all clients'),
  # and all report the same run, each from an account of its own.
  printf '{"score_proofs": {"workers": %d, "queue": %d, "pending_per_address": %d, "verifier_mode": "%s", "refuse_copies": false}, "accounts": {"new_per_address": 0}}\n' \
    "$workers" "$((clients * 4))" "$((clients * 4))" "$1" >"$work/data/server-settings.json"
  : >"$work/server.out"
  AIRSTRAFE_LOG_LEVEL=warn "$server_bin" --data "$work/data" --http 127.0.0.1:0 --verifier "$client_bin" \
    >"$work/server.out" 2>"$work/server.log" &
  server_pid=$!
  for _ in $(seq 100); do grep -q listening "$work/server.out" 2>/dev/null && break; sleep 0.1; done
  base=$(grep -o 'http://[0-9.:]*' "$work/server.out")
  [[ -n $base ]] || { echo "proven: the server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
}
start_server cold

echo "proven: recording the bot's run of bhop_first" >&2
client() {
  env -u AIRSTRAFE_SETTINGS -u AIRSTRAFE_PREFS XDG_DATA_HOME="$work/xdg" XDG_CONFIG_HOME="$work/config" \
    AIRSTRAFE_CONFIG_URL="$base/" AIRSTRAFE_TIME_URL="$base/health" AIRSTRAFE_GAME_SERVICES_URL="$base/games/" \
    "$client_bin" "$@"
}
client play --headless --bot --map bhop_first --store "$work/player/prefs.sqlite" --record "$work/run.asrp" \
  >"$work/play.json" 2>"$work/play.log"
run_ms=$(python3 -c 'import json,sys; print(int(round(json.load(open(sys.argv[1]))["time_exact"] * 1000)))' "$work/play.json")

for mode in $modes; do
  start_server "$mode"
  rm -rf "$work/player" "$work/xdg"
  # Once by the game's own command: the score it reports, proven.
  verdict=$(client leaderboard submit --map bhop_first --replay "$work/run.asrp" --store "$work/player/prefs.sqlite")
  read -r score board < <(python3 -c 'import json,sys; v=json.loads(sys.argv[1]); print(v["score_ms"], v["board"])' "$verdict")
  echo "proven: $mode verifier, $clients clients for $seconds s, $workers verifier slots" >&2
  python3 bench/gamesvc/proven_clients.py "$base" "$work/run.asrp" "$score" "$board" "$seconds" "$clients" "$server_pid" \
    "$mode" "$workers" "$run_ms"
done
