#!/usr/bin/env python3
"""The clients of bench/gamesvc/proven.sh: each signs in with its own device
credential, then reports the replay's score with the replay and polls the
verdict, again and again until the time is up.
   proven_clients.py BASE_URL REPLAY SCORE_MS BOARD SECONDS CLIENTS SERVER_PID"""
import base64
import json
import os
import secrets
import sys
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

base, replay_path, score, board = sys.argv[1:5]
seconds, clients, server_pid = float(sys.argv[5]), int(sys.argv[6]), sys.argv[7]
replay = open(replay_path, "rb").read()


def call(method, path, fields=None, token=None):
    data = urllib.parse.urlencode(fields).encode() if fields else None
    req = urllib.request.Request(base + path, data=data, method=method)
    if token:
        req.add_header("Authorization", "Bearer " + token)
    try:
        with urllib.request.urlopen(req, timeout=60) as r:
            return r.status, json.loads(r.read())
    except urllib.error.HTTPError as e:
        return e.code, json.loads(e.read() or b"{}")


def children_cpu():
    """CPU seconds of the server's finished children (the verifiers)."""
    fields = open(f"/proc/{server_pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[13]) + int(fields[14])) / os.sysconf("SC_CLK_TCK")


replay_text = base64.b64encode(replay).decode()
lock = threading.Lock()
latencies, refused, busy = [], [], [0]
deadline = 0.0


def client(score_ms):
    status, me = call("POST", "/games/signin", {"device_id": secrets.token_hex(16), "device_secret": secrets.token_hex(32)})
    token, player = me["token"], me["player_id"]
    while time.monotonic() < deadline:
        start = time.monotonic()
        status, body = call("POST", "/games/scores", {"board": board, "score_ms": score_ms, "player_id": player,
                                                      "replay": replay_text}, token)
        if status == 503:
            with lock:
                busy[0] += 1
            time.sleep(0.5)
            continue
        if status != 202:
            with lock:
                refused.append(body)
            continue
        while True:
            time.sleep(0.02)
            status, verdict = call("GET", "/games/scores/reports/" + body["report"], token=token)
            if verdict.get("status") != "pending":
                break
        with lock:
            if verdict.get("status") == "accepted":
                latencies.append(time.monotonic() - start)
            else:
                refused.append(verdict)


cpu_before = children_cpu()
deadline = time.monotonic() + seconds
began = time.monotonic()
threads = [threading.Thread(target=client, args=(score,)) for _ in range(clients)]
for t in threads:
    t.start()
for t in threads:
    t.join()
elapsed = time.monotonic() - began
cpu = children_cpu() - cpu_before
latencies.sort()
n = len(latencies)
if n == 0:
    print("proven: no score was proven", refused[:3])
    sys.exit(1)
p = lambda q: latencies[min(n - 1, int(q * n))] * 1000
print(f"proven: {n} scores proven in {elapsed:.1f} s = {n / elapsed:.1f}/s with {clients} clients; "
      f"report to verdict p50 {p(0.5):.0f} ms, p99 {p(0.99):.0f} ms; "
      f"verifier CPU {cpu / n * 1000:.0f} ms per replay ({len(replay)} bytes, {score} ms run); "
      f"refused {len(refused)}, busy answers {busy[0]}")
if refused:
    print("proven: first refusal:", refused[0])
