#!/usr/bin/env python3
"""Replay bombs against a fresh airstrafe-server on loopback (score proofs
required, the game's own verifier): REPORTS reports at once, each carrying a
replay of one frame of 20 resting touches and 8 axes of 256-byte names
followed by FRAMES one-byte frames that change nothing. Prints the server's
RSS before, its peak (VmHWM) and after, and GET /games/me latency while the
reports are read (p50, max).
  bench/gamesvc/replay_bomb.py [--build build/default] [--frames 300000] [--reports 4]
"""
import argparse
import base64
import http.client
import json
import os
import re
import struct
import subprocess
import tempfile
import threading
import time
import urllib.parse
import zlib


def varint(v):
    out = b""
    while v >= 0x80:
        out += bytes([(v & 0x7F) | 0x80])
        v >>= 7
    return out + bytes([v])


def text(b):
    return varint(len(b)) + b


def bomb(frames, seconds):
    b = b"ASRP" + bytes([1]) + text(b"bhop_first") + text(b"classic") + text(b"a" * 64)
    b += varint(2) + struct.pack("<ff", 3.0, 30.0) + bytes([5]) + varint(frames)
    f = bytes([1 | 4 | 16]) + struct.pack("<d", 1 / 60) + varint(20)
    for k in range(20):
        f += varint(2 * k) + bytes([2 | 16]) + struct.pack("<ff", 10.0 * k, 20.0)
    f += varint(8)
    for k in range(8):
        f += text(b"a" * 255 + bytes([48 + k])) + struct.pack("<f", 0.5)
    b += f + bytes(frames - 1)
    b += bytes([1]) + struct.pack("<f", seconds) + bytes([1]) + varint(0) + varint(0)
    return b + struct.pack("<I", zlib.crc32(b))


def rss(pid):
    with open(f"/proc/{pid}/status") as f:
        s = f.read()
    kb = lambda key: int(re.search(key + r":\s+(\d+)", s).group(1))
    return kb("VmRSS") / 1024, kb("VmHWM") / 1024


def request(host, port, method, path, body=None, headers=None):
    c = http.client.HTTPConnection(host, port, timeout=120)
    c.request(method, path, body=body, headers=headers or {})
    r = c.getresponse()
    data = r.read()
    c.close()
    return r.status, data


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--build", default="build/default")
    p.add_argument("--frames", type=int, default=300000)
    p.add_argument("--reports", type=int, default=4)
    a = p.parse_args()
    work = tempfile.mkdtemp()
    data = os.path.join(work, "data")
    os.makedirs(data)
    with open(os.path.join(data, "server-settings.json"), "w") as f:
        f.write('{"score_proofs": {"pending_per_address": 64}, "accounts": {"new_per_address": 0}}\n')
    out = open(os.path.join(work, "server.out"), "w")
    server = subprocess.Popen([os.path.join(a.build, "server", "airstrafe-server"), "--data", data, "--http",
                               "127.0.0.1:0", "--verifier", os.path.join(a.build, "app", "airstrafe")],
                              stdout=out, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                              env=dict(os.environ, AIRSTRAFE_LOG_LEVEL="warn"))
    try:
        base = None
        for _ in range(100):
            m = re.search(r"listening on http://([0-9.]+):(\d+)", open(out.name).read())
            if m:
                base = (m.group(1), int(m.group(2)))
                break
            time.sleep(0.1)
        host, port = base
        players = []
        for i in range(a.reports + 1):
            body = urllib.parse.urlencode({"device_id": f"{i:032x}", "device_secret": f"{i:064x}"})
            _, d = request(host, port, "POST", "/games/signin", body,
                           {"Content-Type": "application/x-www-form-urlencoded"})
            players.append(json.loads(d))
        board = "CgkICWzK7a08IpxEAIQ"  # bhop_first's classic board (core::get_MapID)
        replay = bomb(a.frames, 26.0)
        body_of = lambda pl: urllib.parse.urlencode({"board": board, "score_ms": "26000", "player_id": pl["player_id"],
                                                     "replay": base64.b64encode(replay).decode()})
        before = rss(server.pid)
        statuses, latencies, done = [], [], threading.Event()

        def report(pl):
            s, _ = request(host, port, "POST", "/games/scores", body_of(pl),
                           {"Content-Type": "application/x-www-form-urlencoded",
                            "Authorization": "Bearer " + pl["token"]})
            statuses.append(s)

        def reader():
            me = players[-1]
            while not done.is_set():
                t = time.monotonic()
                request(host, port, "GET", "/games/me", headers={"Authorization": "Bearer " + me["token"]})
                latencies.append(time.monotonic() - t)
                time.sleep(0.01)

        threads = [threading.Thread(target=report, args=(pl,)) for pl in players[:-1]]
        r = threading.Thread(target=reader)
        r.start()
        started = time.monotonic()
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        took = time.monotonic() - started
        done.set()
        r.join()
        time.sleep(2)
        after = rss(server.pid)
        latencies.sort()
        print(json.dumps({"replay_bytes": len(replay), "reports": a.reports, "statuses": sorted(statuses),
                          "report_s": round(took, 3), "rss_before_mb": round(before[0], 1),
                          "rss_peak_mb": round(after[1], 1), "rss_after_mb": round(after[0], 1),
                          "me_p50_ms": round(1000 * latencies[len(latencies) // 2], 1) if latencies else None,
                          "me_max_ms": round(1000 * latencies[-1], 1) if latencies else None,
                          "loadavg": open("/proc/loadavg").read().split()[:3]}))
    finally:
        server.terminate()
        server.wait()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
