#!/usr/bin/env bash
# The game-services load on both storage backends in one run: SQLite in the
# server's data folder, then a throw-away PostgreSQL server (started in a
# temporary folder on loopback, as the tests do). Prints requests per second
# and p99 of each endpoint per backend.
#   bench/gamesvc/backends.sh [BUILD_DIR] [SECONDS] [CONNECTIONS] [THREADS] [ACCOUNTS]
# Defaults: build/default, 10 s, 256 connections, 4 wrk threads, 256 accounts.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
seconds=${2:-10}
connections=${3:-256}
threads=${4:-4}
accounts=${5:-256}

pg=$(mktemp -d)
chmod 755 "$pg"  # the cluster may run as the postgres user
cleanup() { tests/common/postgres_cluster.sh stop "$pg/cluster" >/dev/null 2>&1 || true; rm -rf "$pg"; }
trap cleanup EXIT

results=$(mktemp)
loadavg() { echo "load average before $1: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$results"; }
loadavg sqlite
GAMESVC_LABEL="sqlite   " bench/gamesvc/load.sh "$build" "$seconds" "$connections" "$threads" "$accounts" | tee -a "$results"
tests/common/postgres_cluster.sh start "$pg/cluster" >/dev/null 2>&1 || true
if [[ -f $pg/cluster/url ]]; then
  loadavg postgres
  GAMESVC_DB=$(cat "$pg/cluster/url") GAMESVC_LABEL="postgres " \
    bench/gamesvc/load.sh "$build" "$seconds" "$connections" "$threads" "$accounts" | tee -a "$results"
else
  echo "backends: PostgreSQL skipped: $(cat "$pg/cluster/skip" 2>/dev/null)" >&2
fi
loadavg "the summary"
echo
echo "game services at $connections connections, ${seconds}s per endpoint:"
cat "$results"
rm -f "$results"
