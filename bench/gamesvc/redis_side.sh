# Sourced by the game-services benches: a Redis on loopback beside the
# server, for the side-by-side rows. Needs redis-server, redis-cli and
# redis-benchmark (Debian's redis-server and redis-tools).

# The report as Redis does it: ZADD GT then ZREVRANK in one script, as the
# server does its write and its rank in one request.
redis_report_script="redis.call('ZADD', KEYS[1], 'GT', ARGV[1], ARGV[2]) return redis.call('ZREVRANK', KEYS[1], ARGV[2])"

redis_tools() { command -v redis-server >/dev/null && command -v redis-benchmark >/dev/null; }

# start_redis FOLDER: starts one with the append-only file synced every
# second, on a free port; sets redis_port and redis_pid (the caller's
# clean-up stops it) and waits until it answers.
start_redis() {
  redis_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  mkdir -p "$1"
  redis-server --bind 127.0.0.1 --port "$redis_port" --dir "$1" --save "" --appendonly yes \
    --appendfsync everysec --daemonize no >"$1/log" 2>&1 &
  redis_pid=$!
  for _ in $(seq 50); do redis-cli -p "$redis_port" ping >/dev/null 2>&1 && break; sleep 0.1; done
}
