#!/usr/bin/env python3
"""Fair shares of the verifiers: one address (127.0.0.1) makes ACCOUNTS
accounts and reports REPORTS runs from each (a real bot run of bhop_first,
so every proof costs a verifier its CPU), then an honest player on another
address (127.0.0.2) reports their own run of bhop_max and waits for its
verdict. Prints how many accounts and reports the first address got, and
the honest player's time from report to verdict (alone, then under it),
against a fresh airstrafe-server on loopback (2 verifier workers).
  bench/gamesvc/fair_shares.py [--build build/default] [--accounts 70] [--reports 4]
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


def request(source, port, method, path, fields=None, token=None):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=120, source_address=(source, 0))
    headers = {"Content-Type": "application/x-www-form-urlencoded"}
    if token:
        headers["Authorization"] = "Bearer " + token
    c.request(method, path, body=urllib.parse.urlencode(fields) if fields else None, headers=headers)
    r = c.getresponse()
    body = r.read()
    c.close()
    return r.status, json.loads(body or b"{}")


def score_ms(seconds):
    t32 = struct.unpack("<f", struct.pack("<f", seconds))[0]
    return int(struct.unpack("<f", struct.pack("<f", t32 * 1000.0))[0])


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--build", default="build/default")
    p.add_argument("--accounts", type=int, default=70)
    p.add_argument("--reports", type=int, default=4)
    a = p.parse_args()
    client = os.path.join(a.build, "app", "airstrafe")
    work = tempfile.mkdtemp()
    env = {k: v for k, v in os.environ.items() if k not in ("AIRSTRAFE_SETTINGS", "AIRSTRAFE_PREFS")}
    env.update(HOME=work, XDG_DATA_HOME=os.path.join(work, "xdg"), XDG_CONFIG_HOME=os.path.join(work, "cfg"))
    runs = {}
    for name, mp, mode in (("attack", "bhop_first", "classic"), ("honest", "bhop_max", "speedrun")):
        path = os.path.join(work, name + ".asrp")
        out = subprocess.run([client, "play", "--headless", "--bot", "--map", mp, "--mode", mode, "--store",
                              os.path.join(work, name + ".sqlite"), "--record", path],
                             env=env, capture_output=True, text=True, check=True)
        played = json.loads(out.stdout)
        verdict = json.loads(subprocess.run([client, "replay", "verify", path], env=env, capture_output=True,
                                            text=True).stdout)
        runs[name] = {"board": played["leaderboard"], "score_ms": str(score_ms(verdict["time"])),
                      "replay": base64.b64encode(open(path, "rb").read()).decode()}
    data = os.path.join(work, "data")
    os.makedirs(data)
    out = open(os.path.join(work, "server.out"), "w")
    server = subprocess.Popen([os.path.join(a.build, "server", "airstrafe-server"), "--data", data, "--http",
                               "127.0.0.1:0", "--verifier", client], stdout=out, stderr=subprocess.DEVNULL,
                              stdin=subprocess.DEVNULL, env=dict(env, AIRSTRAFE_LOG_LEVEL="warn"))
    try:
        port = None
        for _ in range(100):
            m = re.search(r"listening on http://[0-9.]+:(\d+)", open(out.name).read())
            if m:
                port = int(m.group(1))
                break
            time.sleep(0.1)
        serial = iter(range(1, 1 << 30))

        def sign_in(source):
            i = next(serial)
            return request(source, port, "POST", "/games/signin",
                           {"device_id": f"{i:032x}", "device_secret": f"{i:064x}"})

        _, honest = sign_in("127.0.0.2")

        def honest_verdict():  # the same player's run each time: harmless again
            me = honest
            run = runs["honest"]
            started = time.monotonic()
            status, pending = request("127.0.0.2", port, "POST", "/games/scores",
                                      dict(run, player_id=me["player_id"]), me["token"])
            assert status == 202, pending
            while True:
                _, v = request("127.0.0.2", port, "GET", "/games/scores/reports/" + pending["report"],
                               token=me["token"])
                if v["status"] != "pending":
                    return v["status"], time.monotonic() - started
                time.sleep(0.05)

        alone = honest_verdict()
        accounts, reports = [], {}
        for _ in range(a.accounts):
            status, me = sign_in("127.0.0.1")
            if status == 200:
                accounts.append(me)
            reports.setdefault(f"signin {status}", 0)
            reports[f"signin {status}"] += 1
        run = runs["attack"]
        under = []
        honest_thread = threading.Thread(target=lambda: under.extend(honest_verdict()))
        for me in accounts:
            for _ in range(a.reports):
                status, answer = request("127.0.0.1", port, "POST", "/games/scores",
                                         dict(run, player_id=me["player_id"]), me["token"])
                key = f"report {status}" + (f" {answer['error']['code']}" if status >= 400 else "")
                reports[key] = reports.get(key, 0) + 1
                # The honest report goes in behind everything the first address got queued.
                if status == 429 and not honest_thread.is_alive() and not under:
                    honest_thread.start()
        if not honest_thread.is_alive() and not under:
            honest_thread.start()
        honest_thread.join()
        print(json.dumps({"first_address": reports, "honest_alone": [alone[0], round(alone[1], 2)],
                          "honest_under_load": [under[0], round(under[1], 2)],
                          "loadavg": open("/proc/loadavg").read().split()[:3]}))
    finally:
        server.terminate()
        server.wait()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
