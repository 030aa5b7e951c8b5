#!/usr/bin/env bash
# A throw-away PostgreSQL server shared by one test run.
#   postgres_cluster.sh start DIR   initdb into DIR, start on a free loopback
#                                   port; writes DIR/url, or DIR/skip with the
#                                   reason when PostgreSQL is not installed
#   postgres_cluster.sh stop DIR    stops it and removes DIR
set -uo pipefail
action=${1:?start or stop}
dir=${2:?folder}

run() { if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi; }

case "$action" in
start)
  rm -rf "$dir"; mkdir -p "$dir"
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  if [[ -z "$bin" || ! -x "$bin/initdb" ]]; then
    echo "PostgreSQL server programs not installed (scripts/setup installs them)" >"$dir/skip"
    echo "postgres cluster: skipped: $(cat "$dir/skip")"
    exit 0
  fi
  if [[ $(id -u) -eq 0 ]]; then
    if ! id postgres >/dev/null 2>&1; then
      echo "running as root and there is no postgres user" >"$dir/skip"; exit 0
    fi
    chmod 777 "$dir"; chown postgres "$dir"
  fi
  run "$bin/initdb" -D "$dir/data" -A trust -U airstrafe -E UTF8 --no-sync >"$dir/initdb.log" 2>&1 ||
    { echo "initdb failed (see $dir/initdb.log)" >"$dir/skip"; cat "$dir/initdb.log"; exit 1; }
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  run "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=500" start >/dev/null ||
    { cat "$dir/server.log"; exit 1; }
  echo "postgresql://airstrafe@127.0.0.1:$port/postgres" >"$dir/url"
  echo "postgres cluster: $(cat "$dir/url")"
  ;;
stop)
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  [[ -d "$dir/data" && -n "$bin" ]] && run "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1
  rm -rf "$dir"
  ;;
esac
