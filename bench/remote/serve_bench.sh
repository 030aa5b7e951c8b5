#!/usr/bin/env bash
# Requests per second of the configuration endpoint under loopback load:
# airstrafe-server and nginx serve the same file side by side in one run,
# at each connection count, with the ratio (the goal: 0.5 or more); then
# /health's latency percentiles at the largest count.
#   bench/remote/serve_bench.sh [BUILD_DIR] [SECONDS] [CONNECTIONS...] [-t THREADS]
#   e.g. bench/remote/serve_bench.sh build/default 10 32 256
# Each line also gives both servers' CPU per 1000 answers (user + system
# from /proc/PID/stat over the run; nginx: master and workers) and the
# load average. SERVE_SERVER_BIN runs another build of the server (say, the
# one before a change); SERVE_SERVER_ARGS adds options ("--io-threads 4").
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
server_bin=${SERVE_SERVER_BIN:-$build/server/airstrafe-server}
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
server_args=(${SERVE_SERVER_ARGS:-})
"$server_bin" --data "$work/data" --http 127.0.0.1:0 "${server_args[@]}" >"$work/server.out" 2>"$work/server.log" &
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
requests_of() { awk '/requests in/ {print $1}'; }
# CPU time (user + system) the given processes have used, in ms.
tick_ms=$((1000 / $(getconf CLK_TCK)))
cpu_ms() {
  local pid total=0
  for pid in "$@"; do
    total=$((total + $(sed 's/.*) //' "/proc/$pid/stat" | awk -v t="$tick_ms" '{print ($12 + $13) * t}')))
  done
  echo "$total"
}
nginx_pids() { echo "$nginx_pid" $(pgrep -P "$nginx_pid"); }
measure() {  # CONNECTIONS URL PIDS... -> "rps p99 cpu_ms_per_1000"
  local c=$1 url=$2 before after out
  shift 2
  before=$(cpu_ms "$@")
  out=$(run_wrk "$c" "$url")
  after=$(cpu_ms "$@")
  awk -v r="$(rps_of <<<"$out")" -v p="$(p99_of <<<"$out")" -v n="$(requests_of <<<"$out")" -v c=$((after - before)) \
    'BEGIN { printf "%s %s %.1f\n", r, p, (n > 0 ? c * 1000 / n : 0) }'
}

echo "loopback, $threads wrk threads, ${seconds}s per run, $(stat -c %s "$work/data/configurations/configs.bcf") byte file, $(nproc) hardware threads"
printf '%-12s %22s %22s %8s %26s %s\n' connections "airstrafe-server (p99)" "nginx (p99)" ratio "CPU ms/1000 server nginx" load
for c in "${counts[@]}"; do
  read -r a ap acpu <<<"$(measure "$c" "$server_url" "$server_pid")"
  read -r b bp bcpu <<<"$(measure "$c" "$nginx_url" $(nginx_pids))"
  awk -v c="$c" -v a="$a" -v ap="$ap" -v b="$b" -v bp="$bp" -v acpu="$acpu" -v bcpu="$bcpu" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
    'BEGIN { printf "%-12s %9.0f r/s (%7s) %9.0f r/s (%7s) %8.2f %12.1f %6.1f (%.2fx) %s\n", c, a, ap, b, bp, a / b, acpu, bcpu, acpu / bcpu, load }'
done

last=${counts[${#counts[@]}-1]}
health_url="${server_url%/configurations/configs.bcf}/health"
health=$(run_wrk "$last" "$health_url")
printf '/health at %s connections: %.0f requests/s, p99 %s\n' "$last" "$(rps_of <<<"$health")" "$(p99_of <<<"$health")"
