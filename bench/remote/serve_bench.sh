#!/usr/bin/env bash
# Requests per second of the configuration endpoint under loopback load:
# airstrafe-server and nginx serve the same file side by side in one run,
# at each connection count, with the ratio (the goal: 0.5 or more); then
# /health's latency percentiles at the largest count.
#   bench/remote/serve_bench.sh [BUILD_DIR] [SECONDS] [CONNECTIONS...] [-t THREADS]
#   e.g. bench/remote/serve_bench.sh build/default 10 32 256
# Needs nginx and wrk (AIRSTRAFE_SETUP_BENCH=1 scripts/setup installs them).
set -euo pipefail
cd "$(dirname "$0")/../.."
threads=4
args=()
while (($#)); do
  case $1 in
    -t) threads=$2; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
build=${args[0]:-build/default}
seconds=${args[1]:-10}
counts=("${args[@]:2}")
((${#counts[@]})) || counts=(32 256)
server_bin=$build/server/airstrafe-server
for tool in nginx wrk; do
  command -v "$tool" >/dev/null || { echo "serve_bench: $tool is missing" >&2; exit 1; }
done
[[ -x $server_bin ]] || { echo "serve_bench: build $server_bin first" >&2; exit 1; }

work=$(mktemp -d)
server_pid=""
nginx_pid=""
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [[ -n $nginx_pid ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
. scripts/lib/own-home.sh
own_home "$work"

# One data folder for both: the server seeds it, nginx reads the same file.
mkdir -p "$work/data"
"$server_bin" --data "$work/data" --http 127.0.0.1:0 >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do grep -q listening "$work/server.out" 2>/dev/null && break; sleep 0.1; done
server_url="$(grep -o 'http://[0-9.:]*' "$work/server.out")/configurations/configs.bcf"

free_port() {
  for port in $(seq 20470 20570); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
  return 1
}
nginx_port=$(free_port)
chmod -R a+rX "$work"
mkdir -p "$work/nginx/logs" "$work/nginx/tmp"
cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 1024; }
http {
  access_log $work/nginx/logs/access.log;
  client_body_temp_path $work/nginx/tmp/body;
  proxy_temp_path $work/nginx/tmp/proxy;
  fastcgi_temp_path $work/nginx/tmp/fastcgi;
  uwsgi_temp_path $work/nginx/tmp/uwsgi;
  scgi_temp_path $work/nginx/tmp/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/data;
    default_type text/plain;
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/logs/error.log" &
nginx_pid=$!
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$nginx_port") 2>/dev/null && break; sleep 0.1; done
nginx_url="http://127.0.0.1:$nginx_port/configurations/configs.bcf"

# Both must serve the same bytes before they are compared.
if ! cmp -s <(curl -s "$server_url") <(curl -s "$nginx_url"); then
  echo "serve_bench: the two servers answer differently" >&2
  exit 1
fi

# wrk's summary: requests per second, then the 99th percentile latency.
run_wrk() { wrk -t"$threads" -c"$1" -d"${seconds}s" --latency "$2"; }
rps_of() { awk '/Requests\/sec/ {print $2}'; }
p99_of() { awk '$1 == "99%" {print $2}'; }

echo "loopback, $threads wrk threads, ${seconds}s per run, $(stat -c %s "$work/data/configurations/configs.bcf") byte file, $(nproc) hardware threads"
printf '%-12s %22s %22s %8s\n' connections "airstrafe-server (p99)" "nginx (p99)" ratio
for c in "${counts[@]}"; do
  server_out=$(run_wrk "$c" "$server_url")
  nginx_out=$(run_wrk "$c" "$nginx_url")
  awk -v c="$c" -v a="$(rps_of <<<"$server_out")" -v ap="$(p99_of <<<"$server_out")" \
      -v b="$(rps_of <<<"$nginx_out")" -v bp="$(p99_of <<<"$nginx_out")" \
    'BEGIN { printf "%-12s %9.0f r/s (%7s) %9.0f r/s (%7s) %8.2f\n", c, a, ap, b, bp, a / b }'
done

last=${counts[${#counts[@]}-1]}
health_url="${server_url%/configurations/configs.bcf}/health"
health=$(run_wrk "$last" "$health_url")
printf '/health at %s connections: %.0f requests/s, p99 %s\n' "$last" "$(rps_of <<<"$health")" "$(p99_of <<<"$health")"
