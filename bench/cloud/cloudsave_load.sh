#!/bin/sh
# Load test of the cloud-save endpoint: a real airstrafe-server on a fresh
# data folder, wrk with 32 connections posting the game's forms (half saves,
# half loads). Prints requests per second and the latency percentiles.
#
#   bench/cloud/cloudsave_load.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/default}
seconds=${2:-10}
connections=${3:-32}
server="$build/server/airstrafe-server"
[ -x "$server" ] || { echo "no $server: build first" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed" >&2; exit 1; }

data=$(mktemp -d)
. "$here/../../scripts/lib/own-home.sh"
own_home "$data"
out="$data/server.out"
# 500 accounts from one address: past the per-address quota of new accounts.
printf '{"quotas": {"cloud_save_new_accounts_per_address_per_hour": 0}}\n' >"$data/server-settings.json"
"$server" --data "$data" --http 127.0.0.1:0 >"$out" 2>/dev/null &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$data"' EXIT
for _ in $(seq 100); do grep -q listening "$out" 2>/dev/null && break; sleep 0.1; done
url=$(sed -n 's/^airstrafe-server: listening on //p' "$out")
[ -n "$url" ] || { echo "the server did not start" >&2; exit 1; }
secret=$(sed -n 's/.*"cloud_save_secret_key": *"\([0-9a-f]*\)".*/\1/p' "$data/secrets.json")

echo "cloud save: $connections connections, ${seconds} s, $url/cloudsave/"
CLOUDSAVE_SECRET=$secret wrk -t4 -c"$connections" -d"${seconds}s" --latency -s "$here/cloudsave.lua" "$url/cloudsave/" |
  grep -E "Requests/sec|Latency|99%|requests/s|Non-2xx|Socket errors|requests in"
