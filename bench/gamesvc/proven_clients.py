#!/usr/bin/env python3
"""The clients of bench/gamesvc/proven.sh: each signs in with its own device
credential, then reports the replay's score with the replay and polls the
verdict, again and again until the time is up.
   proven_clients.py BASE_URL REPLAY SCORE_MS BOARD SECONDS CLIENTS SERVER_PID MODE SLOTS RUN_MS"""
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
mode, slots, run_ms = sys.argv[8], int(sys.argv[9]), int(sys.argv[10])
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


def stat_cpu(pid):
    """CPU seconds of a process: its own and its reaped children's."""
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return sum(int(f) for f in fields[11:15]) / os.sysconf("SC_CLK_TCK")


def live_children(pid):
    kids = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            kids += [int(k) for k in open(f"/proc/{pid}/task/{task}/children").read().split()]
        except OSError:
            pass
    return kids


def own_cpu():
    fields = open(f"/proc/{server_pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def own_stat_cpu(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def children_cpu():
    """The server's whole CPU: its own, its reaped children's, and that of
    the verifiers still running (a warm verifier reaps its own children),
    with the running verifiers' own share (a warm one's forks) beside it."""
    total, verifiers = stat_cpu(server_pid), 0.0
    for kid in live_children(server_pid):
        try:
            total += stat_cpu(kid)
            verifiers += own_stat_cpu(kid)
        except OSError:
            pass
    return total, verifiers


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
        while True:  # the server answers as soon as the proof is done
            status, verdict = call("GET", "/games/scores/reports/" + body["report"] + "?wait_ms=5000", token=token)
            if verdict.get("status") != "pending":
                break
        with lock:
            if verdict.get("status") == "accepted":
                latencies.append(time.monotonic() - start)
            else:
                refused.append(verdict)


(cpu_before, verifiers_before), own_before = children_cpu(), own_cpu()
deadline = time.monotonic() + seconds
began = time.monotonic()
threads = [threading.Thread(target=client, args=(score,)) for _ in range(clients)]
for t in threads:
    t.start()
for t in threads:
    t.join()
elapsed = time.monotonic() - began
cpu_after, verifiers_after = children_cpu()
cpu = cpu_after - cpu_before
verifiers = verifiers_after - verifiers_before
own = own_cpu() - own_before
latencies.sort()
n = len(latencies)
if n == 0:
    print("proven: no score was proven", refused[:3])
    sys.exit(1)
p = lambda q: latencies[min(n - 1, int(q * n))] * 1000
minutes = n * run_ms / 60000.0
print(f"proven: {mode}: {n} scores proven in {elapsed:.1f} s = {n / elapsed:.1f}/s with {clients} clients, "
      f"{n / elapsed / slots:.2f}/s per verifier slot ({slots} slots); "
      f"report to verdict p50 {p(0.5):.0f} ms, p99 {p(0.99):.0f} ms; "
      f"server CPU {cpu / n * 1000:.1f} ms per proof (its own process {own / n * 1000:.1f} ms, "
      f"the running verifiers' own {verifiers / n * 1000:.1f} ms), "
      f"{cpu / minutes * 1000:.1f} ms per minute of proven run "
      f"({len(replay)} bytes, {run_ms} ms run); refused {len(refused)}, busy answers {busy[0]}")
if refused:
    print("proven: first refusal:", refused[0])
