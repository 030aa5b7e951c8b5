#!/usr/bin/env bash
# The same fan-out load on a Colyseus 0.17 server, for comparison with
# rooms_load_bench: PEERS clients in rooms of ROOM, 20 moves and one call a
# second each, relayed to the others of the room. Installs Colyseus from npm
# into a temporary folder, runs on loopback for SECONDS, prints the server's
# cores and the clients' delivered messages per second and latency.
#
#     bench/rooms/colyseus_side_by_side.sh [PEERS=1000] [ROOM=10] [SECONDS=30]
set -euo pipefail
PEERS=${1:-1000}
ROOM=${2:-10}
SECONDS_RUN=${3:-30}
PORT=${PORT:-2611}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill "${server_pid:-}" "${bot_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

cd "$work"
npm init -y >/dev/null
# The "colyseus" bundle pulls a transport from GitHub; the pieces it is made
# of are enough here.
npm install --no-audit --no-fund @colyseus/core@0.17 @colyseus/ws-transport@0.17 @colyseus/schema@4 \
    @colyseus/sdk@0.17 @colyseus/loadtest@0.17.8 express@5 >/dev/null 2>&1
cp "$here/colyseus/server.mjs" "$here/colyseus/bot.mjs" .

PORT=$PORT ROOM_SIZE=$ROOM node server.mjs >/dev/null 2>server.log &
server_pid=$!
sleep 3
STATS=$work/bot.jsonl timeout $((SECONDS_RUN + 5)) node bot.mjs --endpoint "ws://127.0.0.1:$PORT" --room fanout \
    --numClients "$PEERS" --output "$work/loadtest.log" >/dev/null 2>&1 &
bot_pid=$!
sleep "$SECONDS_RUN"
# The second half of the run: every client joined and sending.
half=$((SECONDS_RUN / 2))
echo "colyseus: peers $PEERS, room $ROOM, last $half s:"
tail -n "$half" bot.jsonl | awk -F'[:,}]' '{d+=$4; p50+=$6; p99+=$8; n++} END {printf "  delivered_per_s %.0f  p50_ms %.1f  p99_ms %.1f\n", d/n, p50/n, p99/n}'
tail -n "$half" server.log | awk -F'[:}]' '{c+=$2; n++} END {printf "  server_cores %.2f\n", c/n}'
