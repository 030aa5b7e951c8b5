#!/usr/bin/env bash
# Load on the game-services endpoints: score reports (POST /games/scores)
# and top-10 reads (GET /games/scores/top), each on its own for SECONDS at
# CONNECTIONS connections, against a fresh airstrafe-server on loopback.
# Prints requests per second and the p99 latency of each, and a summary line.
#   bench/gamesvc/load.sh [BUILD_DIR] [SECONDS] [CONNECTIONS] [THREADS] [ACCOUNTS]
# GAMESVC_DB=postgresql://... runs the server on that database (an empty one)
# instead of SQLite in its data folder; GAMESVC_LABEL prefixes each result
# line, GAMESVC_SERVER_ARGS adds options of airstrafe-server (say
# "--io-threads 4"), GAMESVC_SCORES=improving makes every report a new best.
# A server with --score-proofs gets "--score-proofs off".
# Each line also gives the server's CPU per 1000 answers (user + system,
# from /proc/PID/stat over the run) and the load average. GAMESVC_SERVER_BIN
# runs another build of the server (say, the one before a change);
# GAMESVC_REDIS=1 adds, at the same connections, a Redis sorted set's report
# (ZADD GT + ZREVRANK in one script, AOF every second) with its CPU.
# bench/gamesvc/backends.sh runs both backends side by side.
# Needs wrk and curl.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
seconds=${2:-10}
connections=${3:-32}
threads=${4:-4}
accounts=${5:-256}
server_bin=${GAMESVC_SERVER_BIN:-$build/server/airstrafe-server}
for tool in wrk curl; do
  command -v "$tool" >/dev/null || { echo "load: $tool is missing" >&2; exit 1; }
done
[[ -x $server_bin ]] || { echo "load: build $server_bin first" >&2; exit 1; }

work=$(mktemp -d)
server_pid=""
redis_pid=""
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [[ -n $redis_pid ]] && kill "$redis_pid" 2>/dev/null && wait "$redis_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
. scripts/lib/own-home.sh
own_home "$work"

mkdir -p "$work/data"
# Every simulated player signs in from this one address: no limit on new accounts.
echo '{"accounts": {"new_per_address": 0}}' >"$work/data/server-settings.json"
db_args=(${GAMESVC_SERVER_ARGS:-})
# The load measures the board write itself: a server that can verify score
# proofs in a child process takes reports on the direct path here.
"$server_bin" --help 2>/dev/null | grep -q -- '--score-proofs' && db_args+=(--score-proofs off)
[[ -n ${GAMESVC_DB:-} ]] && db_args+=(--db "$GAMESVC_DB")
"$server_bin" --data "$work/data" --http 127.0.0.1:0 "${db_args[@]}" >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do grep -q listening "$work/server.out" 2>/dev/null && break; sleep 0.1; done
base=$(grep -o 'http://[0-9.:]*' "$work/server.out" || true)
[[ -n $base ]] || { echo "load: the server did not start" >&2; cat "$work/server.log" >&2; exit 1; }

# The board of bhop_first (classic) and a score well over its minimum time.
board=$(grep -A2 '"bhop_first"' settings/default.json | grep -o '"classic": *"[^"]*"' | sed 's/.*: *"\(.*\)"/\1/')
echo "load: $accounts accounts on $base, board $board" >&2

# Accounts made up front: the load measures reports and reads, not sign-ins.
lua_accounts="$work/accounts.lua"
echo "accounts = {" >"$lua_accounts"
for i in $(seq "$accounts"); do
  device=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')
  secret=$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')
  answer=$(curl -s -d "device_id=$device" -d "device_secret=$secret" "$base/games/signin")
  token=$(echo "$answer" | grep -o '"token":"[^"]*"' | cut -d'"' -f4)
  player=$(echo "$answer" | grep -o '"player_id":"[^"]*"' | cut -d'"' -f4)
  [[ -n $token ]] || { echo "load: sign-in failed: $answer" >&2; exit 1; }
  echo "  {token = \"$token\", player = \"$player\"}," >>"$lua_accounts"
done
echo "}" >>"$lua_accounts"

# Random times, so that after the first moments most reports do not beat
# the player's best, as in play; GAMESVC_SCORES=improving makes nearly every
# report a new best (each thread's times only go down).
if [[ ${GAMESVC_SCORES:-random} == improving ]]; then
  score_lua='function() return 3000000 - counter end'
else
  score_lua='function() return 60000 + math.random(0, 600000) end'
fi
cat >"$work/report.lua" <<LUA
dofile("$lua_accounts")
local counter = 0
local score = $score_lua
request = function()
  counter = counter + 1
  local a = accounts[(counter % #accounts) + 1]
  local body = "board=$board&score_ms=" .. score() .. "&player_id=" .. a.player
  return wrk.format("POST", "/games/scores",
    {["Authorization"] = "Bearer " .. a.token, ["Content-Type"] = "application/x-www-form-urlencoded"}, body)
end
local failures = 0
response = function(status) if status ~= 200 then failures = failures + 1 end end
done = function(summary, latency, requests)
  io.write(string.format("RESULT rps=%.0f p50_ms=%.2f p99_ms=%.2f max_ms=%.1f non200=%d requests=%d\n",
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000, latency.max / 1000,
    summary.errors.status, summary.requests))
end
LUA
cat >"$work/top.lua" <<LUA
done = function(summary, latency, requests)
  io.write(string.format("RESULT rps=%.0f p50_ms=%.2f p99_ms=%.2f max_ms=%.1f non200=%d requests=%d\n",
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000, latency.max / 1000,
    summary.errors.status, summary.requests))
end
LUA

# CPU time (user + system) a process has used, in ms.
tick_ms=$((1000 / $(getconf CLK_TCK)))
cpu_ms() { sed 's/.*) //' "/proc/$1/stat" | awk -v t="$tick_ms" '{print ($12 + $13) * t}'; }
per_1000() { awk -v c="$1" -v n="$2" 'BEGIN { printf "%.1f", (n > 0 ? c * 1000 / n : 0) }'; }

run() {  # NAME ARGS...
  local name=$1
  shift
  local line before after requests
  before=$(cpu_ms "$server_pid")
  line=$(wrk -t"$threads" -c"$connections" -d"${seconds}s" "$@" | grep '^RESULT' | sed 's/^RESULT //')
  after=$(cpu_ms "$server_pid")
  requests=$(grep -o 'requests=[0-9]*' <<<"$line" | cut -d= -f2)
  echo "${GAMESVC_LABEL:-}$name $line cpu_ms_per_1000=$(per_1000 $((after - before)) "$requests") load=$(cut -d' ' -f1-3 /proc/loadavg)"
}
echo "load: ${seconds}s each at $connections connections, $threads threads" >&2
run "score_report" -s "$work/report.lua" "$base/games/scores"
run "top10_read  " -s "$work/top.lua" "$base/games/scores/top?board=$board&limit=10"

if [[ ${GAMESVC_REDIS:-} == 1 ]]; then
  source bench/gamesvc/redis_side.sh
  redis_tools || { echo "load: Redis skipped: redis-server is not installed" >&2; exit 0; }
  start_redis "$work/redis"
  port=$redis_port
  requests=$((seconds * 60000))
  before=$(cpu_ms "$redis_pid")
  # The last line: "EVAL ...",rps,avg,min,p50,p95,p99,max
  line=$(redis-benchmark -p "$port" -c "$connections" -n "$requests" -r "$accounts" --csv \
    EVAL "$redis_report_script" 1 board "__rand_int__" "p:__rand_int__" | tail -1 | tr -d '"' | rev | cut -d, -f1-7 | rev)
  after=$(cpu_ms "$redis_pid")
  IFS=, read -r rps _ _ _ _ p99 _ <<<"$line"
  echo "${GAMESVC_LABEL:-}redis_report rps=${rps%.*} p99_ms=$p99 requests=$requests cpu_ms_per_1000=$(per_1000 $((after - before)) "$requests") load=$(cut -d' ' -f1-3 /proc/loadavg)"
fi
