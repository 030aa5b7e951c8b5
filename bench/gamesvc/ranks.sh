#!/usr/bin/env bash
# Rank reads and improving score reports on one board of growing size, on
# SQLite, PostgreSQL and, side by side, a Redis sorted set on this machine.
# The board is filled directly with SQL (not through HTTP: ten million
# reports would take longer than the measurement), then a fresh
# airstrafe-server serves it: its first rank read (which reads the board's
# score counts) is timed, then wrk reads random players' ranks
# (GET /games/scores/player) at 1 and at CONNECTIONS connections, and 256
# signed-in players report ever better scores (POST /games/scores).
# Every figure comes with the load average of the moment.
#   bench/gamesvc/ranks.sh [BUILD_DIR] [SECONDS] [CONNECTIONS] [SIZES]
# Defaults: build/default, 10 s, 256 connections, "1000 100000 1000000 1010000".
# RANKS_BACKENDS picks from "sqlite postgres redis" (default: all three).
# Needs wrk, curl, sqlite3, psql; redis-server and redis-benchmark for Redis.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
seconds=${2:-10}
connections=${3:-256}
sizes=${4:-1000 100000 1000000 1010000}
backends=${RANKS_BACKENDS:-sqlite postgres redis}
server_bin=$build/server/airstrafe-server
[[ -x $server_bin ]] || { echo "ranks: build $server_bin first" >&2; exit 1; }

work=$(mktemp -d)
chmod 755 "$work"  # the PostgreSQL cluster may run as the postgres user
server_pid=""
redis_pid=""
stop_server() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  server_pid=""
}
cleanup() {
  stop_server
  [[ -n $redis_pid ]] && kill "$redis_pid" 2>/dev/null && wait "$redis_pid" 2>/dev/null || true
  tests/common/postgres_cluster.sh stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
. scripts/lib/own-home.sh
own_home "$work"

board=$(grep -A2 '"bhop_first"' settings/default.json | grep -o '"classic": *"[^"]*"' | sed 's/.*: *"\(.*\)"/\1/')
load() { cut -d' ' -f1-3 /proc/loadavg; }
say() { echo "$*" | tee -a "$work/results"; }

start_server() {  # DATA_DIR [DB]
  local args=(--data "$1" --http 127.0.0.1:0 --score-proofs off)
  [[ -n ${2:-} ]] && args+=(--db "$2")
  AIRSTRAFE_LOG_LEVEL=warn "$server_bin" "${args[@]}" >"$work/server.out" 2>"$work/server.log" &
  server_pid=$!
  for _ in $(seq 300); do grep -q listening "$work/server.out" 2>/dev/null && break; sleep 0.1; done
  base=$(grep -o 'http://[0-9.:]*' "$work/server.out" || true)
  [[ -n $base ]] || { echo "ranks: the server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
}

cat >"$work/rank.lua" <<'LUA'
local players = tonumber(os.getenv("RANKS_PLAYERS"))
local board = os.getenv("RANKS_BOARD")
math.randomseed(os.time())
request = function()
  return wrk.format("GET", string.format("/games/scores/player?board=%s&player_id=%032x", board,
                                         math.random(1, players)))
end
done = function(summary, latency, requests)
  io.write(string.format("RESULT %.0f/s p50 %.2f ms p99 %.2f ms non-200 %d\n",
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    summary.errors.status))
end
LUA

# 256 signed-in players, each thread's scores only going down: every
# report a new best (above the filled scores, so near the bottom).
sign_in_reporters() {
  echo "accounts = {" >"$work/accounts.lua"
  for _ in $(seq 256); do
    local answer token player
    answer=$(curl -s -d "device_id=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')" \
      -d "device_secret=$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')" "$base/games/signin")
    token=$(echo "$answer" | grep -o '"token":"[^"]*"' | cut -d'"' -f4)
    player=$(echo "$answer" | grep -o '"player_id":"[^"]*"' | cut -d'"' -f4)
    [[ -n $token ]] || { echo "ranks: sign-in failed: $answer" >&2; exit 1; }
    echo "  {token = \"$token\", player = \"$player\"}," >>"$work/accounts.lua"
  done
  echo "}" >>"$work/accounts.lua"
  cat >"$work/report.lua" <<LUA
dofile("$work/accounts.lua")
local counter = 0
request = function()
  counter = counter + 1
  local a = accounts[(counter % #accounts) + 1]
  return wrk.format("POST", "/games/scores",
    {["Authorization"] = "Bearer " .. a.token, ["Content-Type"] = "application/x-www-form-urlencoded"},
    "board=$board&score_ms=" .. (5000000 - counter) .. "&player_id=" .. a.player)
end
LUA
  sed -n '/^done = /,$p' "$work/rank.lua" >>"$work/report.lua"
}

measure() {  # LABEL SIZE
  local label=$1 size=$2 first
  first=$(curl -s -o /dev/null -w '%{time_total}' "$base/games/scores/player?board=$board&player_id=$(printf '%032x' 1)")
  say "$label $size: first rank read (reads the counts) ${first}s  [load $(load)]"
  export RANKS_PLAYERS=$size RANKS_BOARD=$board
  local line
  line=$(wrk -t1 -c1 -d"$((seconds / 2 + 1))s" -s "$work/rank.lua" "$base" | grep '^RESULT' | sed 's/^RESULT //')
  say "$label $size: rank read,    1 conn: $line  [load $(load)]"
  line=$(wrk -t4 -c"$connections" -d"${seconds}s" -s "$work/rank.lua" "$base" | grep '^RESULT' | sed 's/^RESULT //')
  say "$label $size: rank read, $connections conn: $line  [load $(load)]"
  sign_in_reporters
  line=$(wrk -t1 -c1 -d"$((seconds / 2 + 1))s" -s "$work/report.lua" "$base" | grep '^RESULT' | sed 's/^RESULT //')
  say "$label $size: improving report,    1 conn: $line  [load $(load)]"
  line=$(wrk -t4 -c"$connections" -d"${seconds}s" -s "$work/report.lua" "$base" | grep '^RESULT' | sed 's/^RESULT //')
  say "$label $size: improving report, $connections conn: $line  [load $(load)]"
  echo "$label $size: server resident memory $(grep VmRSS /proc/$server_pid/status | awk '{print $2, $3}')" |
    tee -a "$work/results"
}

# The filled players are 1..N (ids: N as 32 hex digits), with random
# times from 60 to 660 s: at most 600,000 distinct scores.
fill_sqlite() {  # FILE FROM TO
  sqlite3 "$1" >/dev/null <<SQL
PRAGMA synchronous=OFF; PRAGMA cache_size=-1000000;
BEGIN;
WITH RECURSIVE n(i) AS (SELECT $2 UNION ALL SELECT i + 1 FROM n WHERE i < $3)
INSERT INTO games_accounts (id, name, created_at) SELECT printf('%032x', i), 'fill-' || i, 0 FROM n;
WITH RECURSIVE n(i) AS (SELECT $2 UNION ALL SELECT i + 1 FROM n WHERE i < $3)
INSERT INTO games_scores (board, account_id, score_ms, achieved_at)
  SELECT '$board', printf('%032x', i), 60000 + abs(random()) % 600000, 0 FROM n;
COMMIT;
SQL
}
fill_postgres() {  # URL FROM TO
  psql -q "$1" >/dev/null <<SQL
INSERT INTO games_accounts (id, name, created_at)
  SELECT lpad(to_hex(i), 32, '0'), 'fill-' || i, 0 FROM generate_series($2::bigint, $3) i;
INSERT INTO games_scores (board, account_id, score_ms, achieved_at)
  SELECT '$board', lpad(to_hex(i), 32, '0'), 60000 + (random() * 599999)::bigint, 0 FROM generate_series($2::bigint, $3) i;
VACUUM ANALYZE games_scores;
SQL
}

run_backend() {  # sqlite|postgres
  local kind=$1 db="" filled=0 started
  mkdir -p "$work/$kind"
  echo '{"accounts": {"new_per_address": 0}}' >"$work/$kind/server-settings.json"
  if [[ $kind == postgres ]]; then
    tests/common/postgres_cluster.sh start "$work/pg" >/dev/null 2>&1 || true
    [[ -f $work/pg/url ]] || { echo "ranks: PostgreSQL skipped: $(cat "$work/pg/skip" 2>/dev/null)" >&2; return; }
    db=$(cat "$work/pg/url")
  fi
  start_server "$work/$kind" "$db"  # makes the tables
  stop_server
  for size in $sizes; do
    started=$(date +%s)
    if [[ $kind == sqlite ]]; then fill_sqlite "$work/sqlite/server.sqlite3" $((filled + 1)) "$size"
    else fill_postgres "$db" $((filled + 1)) "$size"; fi
    say "$kind $size: filled $((size - filled)) players with SQL in $(($(date +%s) - started)) s  [load $(load)]"
    filled=$size
    start_server "$work/$kind" "$db"
    measure "$kind" "$size"
    stop_server
  done
  [[ $kind == postgres ]] && tests/common/postgres_cluster.sh stop "$work/pg" >/dev/null 2>&1 || true
}

run_redis() {
  source bench/gamesvc/redis_side.sh
  redis_tools || { echo "ranks: Redis skipped: redis-server is not installed" >&2; return; }
  local port filled=0 line
  start_redis "$work/redis"
  port=$redis_port
  for size in $sizes; do
    python3 - "$filled" "$size" <<'PY' | redis-cli -p "$port" --pipe >/dev/null
import random, sys
out = sys.stdout.buffer
for i in range(int(sys.argv[1]), int(sys.argv[2])):
    member = b"p:%012d" % i
    score = b"%d" % random.randint(60000, 659999)
    out.write(b"*4\r\n$4\r\nZADD\r\n$5\r\nboard\r\n$%d\r\n%s\r\n$%d\r\n%s\r\n" % (len(score), score, len(member), member))
PY
    filled=$size
    say "redis $size: ZCARD $(redis-cli -p "$port" zcard board)  [load $(load)]"
    for c in 1 "$connections"; do
      line=$(redis-benchmark -p "$port" -c "$c" -n $((c == 1 ? 20000 : 400000)) -r "$size" --csv \
        ZREVRANK board "p:__rand_int__" | tail -1 | rev | cut -d, -f1-7 | rev)
      say "redis $size: ZREVRANK, $c conn (rps,avg,min,p50,p95,p99,max ms): $line  [load $(load)]"
      line=$(redis-benchmark -p "$port" -c "$c" -n $((c == 1 ? 20000 : 400000)) -r "$size" --csv \
        EVAL "$redis_report_script" 1 board "__rand_int__" "p:__rand_int__" | tail -1 | rev | cut -d, -f1-7 | rev)
      say "redis $size: ZADD GT + ZREVRANK, $c conn (rps,avg,min,p50,p95,p99,max ms): $line  [load $(load)]"
    done
    echo "redis $size: $(redis-cli -p "$port" info memory | grep '^used_memory_human' | tr -d '\r')" | tee -a "$work/results"
  done
}

for backend in $backends; do
  case $backend in
    sqlite | postgres) run_backend "$backend" ;;
    redis) run_redis ;;
    *) echo "ranks: unknown backend $backend" >&2; exit 2 ;;
  esac
done
echo
echo "ranks on one board, ${seconds}s per figure:"
cat "$work/results"
