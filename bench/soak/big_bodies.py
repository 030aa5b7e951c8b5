#!/usr/bin/env python3
"""What refused big score reports leave in airstrafe-server's memory.

A fresh server on a temporary data folder, one signed-in account, and
--count score reports sent one after another (a new connection each), each
with a replay field of --bytes Base64 characters: 6,000,000 is over the
4 MiB replay cap (413 replay_too_large), 2,000,000 of 'A' is under it but
not a replay (400 bad_replay). Every report is refused, none is held after
its answer, so the server's RSS should come back to where it started. It
prints one JSON line: the answers seen and the RSS (MB) before and after
each eighth of the reports.

  bench/soak/big_bodies.py [--count 160] [--bytes 6000000] [--env NAME=VALUE ...]

--env passes allocator settings to the server, e.g.
MALLOC_MMAP_THRESHOLD_=1048576 (bodies over 1 MiB in their own mappings,
given back when freed) or MALLOC_ARENA_MAX=2.
"""

import argparse
import http.client
import json
import os
import re
import secrets
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BOARD = "CgkICWzK7a08IpxEAIQ"  # bhop_first classic


def rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return round(int(line.split()[1]) / 1024, 1)
    return None


def main():
    p = argparse.ArgumentParser(description="RSS of airstrafe-server after refused big score reports.")
    p.add_argument("--count", type=int, default=160, help="reports sent, one after another (default 160)")
    p.add_argument("--bytes", type=int, default=6000000, help="Base64 characters of each replay (default 6000000)")
    p.add_argument("--env", action="append", default=[], help="NAME=VALUE for the server's environment")
    p.add_argument("--build", default=os.path.join(ROOT, "build", "default"), help="build folder")
    a = p.parse_args()
    if a.count < 8 or a.bytes < 1:
        p.error("--count must be 8 or more and --bytes positive")

    work = tempfile.mkdtemp(prefix="airstrafe-big-bodies-")
    env = dict(os.environ, HOME=work, XDG_DATA_HOME=os.path.join(work, "xdg"))
    for item in a.env:
        name, _, value = item.partition("=")
        env[name] = value
    data = os.path.join(work, "data")
    os.makedirs(data)
    out_path = os.path.join(work, "server.out")
    server = subprocess.Popen([os.path.join(a.build, "server", "airstrafe-server"), "--data", data, "--http",
                               "127.0.0.1:0"], stdout=open(out_path, "w"), stderr=subprocess.DEVNULL,
                              stdin=subprocess.DEVNULL, env=env)
    try:
        port = None
        for _ in range(200):
            with open(out_path) as f:
                m = re.search(r"listening on http://[0-9.]+:(\d+)", f.read())
            if m:
                port = int(m.group(1))
                break
            time.sleep(0.05)
        if port is None:
            sys.exit("big_bodies: the server did not start")

        def request(method, path, body, headers):
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
            try:
                conn.request(method, path, body=body,
                             headers=dict(headers, **{"Content-Type": "application/x-www-form-urlencoded"}))
                r = conn.getresponse()
                return r.status, r.read()
            finally:
                conn.close()

        status, body = request("POST", "/games/signin", urllib.parse.urlencode({
            "device_id": secrets.token_hex(16), "device_secret": secrets.token_hex(32)}), {})
        account = json.loads(body)
        report = urllib.parse.urlencode({"board": BOARD, "player_id": account["player_id"], "score_ms": 60000,
                                         "replay": "A" * a.bytes})
        auth = {"Authorization": "Bearer " + account["token"]}
        answers = {}
        rss = [rss_mb(server.pid)]
        for i in range(a.count):
            status, _ = request("POST", "/games/scores", report, auth)
            answers[status] = answers.get(status, 0) + 1
            if (i + 1) % (a.count // 8) == 0:
                rss.append(rss_mb(server.pid))
        time.sleep(1)
        print(json.dumps({"count": a.count, "bytes": a.bytes, "env": a.env, "answers": answers,
                          "rss_mb": rss, "rss_mb_after_1s": rss_mb(server.pid)}))
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
