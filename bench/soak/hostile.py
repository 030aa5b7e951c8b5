"""Hostile peers of the soak: what an attacker tries next to the honest
clients, each action with the answer the server documents for it. An
action answered otherwise is "unexpected" and written to hostile.log; the
soak counts both. Used by soak.py (not a program of its own).

HTTP, one thread, an action every few seconds in turn:
  fake_token_body  POST /games/scores with a made-up token announcing an
                   8 MB body, 64 kB sent: 401 before the body is read
  oversized_replay a real session, a 6 MB Base64 replay: 413
  garbage_replay   a real session, 200 kB of random bytes as a replay: 400
  stolen_replay    rank 1's replay of a board, reported by a fresh account:
                   422 not_your_run (or, when pending, a refused verdict)
  analytics_overflow two batches with "dropped" 2^63-1: 200, and the public
                   GET /analytics/summary without the operator's token: 401
Rooms, one thread each:
  join_leave_flood rooms_load_bench against the server's room service, 40
                   peers in rooms of 10 for 5 s, again and again: exit 0
  wrong_password   a race bot with a wrong password for the locked race
                   while it is open: refused ("wrong password")
"""

import base64
import http.client
import json
import os
import random
import secrets
import socket
import subprocess
import threading
import time
import urllib.parse


class Hostile:
    def __init__(self, server, env, build, boards, work, stop, locked_room, race_map):
        self.server = server
        self.env = env
        self.build = build
        self.boards = boards
        self.work = work
        self.stop = stop
        self.locked_room = locked_room
        self.race_map = race_map
        self.lock = threading.Lock()
        self.done = 0
        self.unexpected = 0
        self.by_action = {}
        self.log = open(os.path.join(work, "hostile.log"), "w")
        self.rng = random.Random(7)

    # --- bookkeeping ---

    def record(self, action, ok, detail=""):
        with self.lock:
            counts = self.by_action.setdefault(action, [0, 0])
            if ok:
                self.done += 1
                counts[0] += 1
            else:
                self.unexpected += 1
                counts[1] += 1
                self.log.write("%s %s unexpected: %s\n" % (time.strftime("%H:%M:%S"), action, detail[:600]))
                self.log.flush()

    def snapshot(self):
        with self.lock:
            return self.done, self.unexpected

    def summary(self):
        with self.lock:
            return {k: {"as_documented": v[0], "unexpected": v[1]} for k, v in sorted(self.by_action.items())}

    # --- HTTP ---

    def request(self, method, path, body=None, headers=None, timeout=30):
        conn = http.client.HTTPConnection(self.server.host, self.server.port, timeout=timeout)
        try:
            headers = dict(headers or {})
            if body is not None:
                headers.setdefault("Content-Type", "application/x-www-form-urlencoded")
            conn.request(method, path, body=body, headers=headers)
            r = conn.getresponse()
            return r.status, r.read().decode("utf-8", "replace")
        finally:
            conn.close()

    def signin(self):
        status, body = self.request("POST", "/games/signin", urllib.parse.urlencode({
            "device_id": secrets.token_hex(16), "device_secret": secrets.token_hex(32)}))
        if status != 200:
            raise RuntimeError("sign-in answered %s: %s" % (status, body[:200]))
        j = json.loads(body)
        return j["token"], j["player_id"]

    def fake_token_body(self):
        s = socket.create_connection((self.server.host, self.server.port), timeout=15)
        try:
            s.sendall(("POST /games/scores HTTP/1.1\r\nHost: soak\r\nAuthorization: Bearer %s\r\n"
                       "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 8000000\r\n\r\n"
                       % secrets.token_urlsafe(48)).encode())
            try:
                s.sendall(b"x" * 65536)
            except OSError:
                pass  # the server may have answered and closed already
            answer = b""
            while b"\r\n" not in answer:
                chunk = s.recv(4096)
                if not chunk:
                    break
                answer += chunk
        finally:
            s.close()
        line = answer.split(b"\r\n", 1)[0].decode("latin-1")
        self.record("fake_token_body", line.startswith("HTTP/1.1 401"), line or "no answer")

    def report(self, token, player, board, score_ms, replay_text):
        return self.request("POST", "/games/scores", urllib.parse.urlencode({
            "board": board, "player_id": player, "score_ms": score_ms, "replay": replay_text}),
            {"Authorization": "Bearer " + token})

    def oversized_replay(self, token, player):
        status, body = self.report(token, player, self.rng.choice(self.boards), 60000, "A" * 6000000)
        self.record("oversized_replay", status == 413, "%s %s" % (status, body[:200]))

    def garbage_replay(self, token, player):
        junk = base64.b64encode(os.urandom(200000)).decode()
        status, body = self.report(token, player, self.rng.choice(self.boards), 60000, junk)
        self.record("garbage_replay", status == 400, "%s %s" % (status, body[:200]))

    def stolen_replay(self):
        board = self.rng.choice(self.boards)
        status, body = self.request("GET", "/games/scores/replay?" + urllib.parse.urlencode({"board": board,
                                                                                             "rank": 1}))
        if status == 404:
            return  # nothing proven on that board yet
        if status != 200:
            self.record("stolen_replay", False, "replay fetch %s %s" % (status, body[:200]))
            return
        entry = json.loads(body)
        token, player = self.signin()  # a fresh account, as a thief makes them
        status, body = self.report(token, player, board, entry["score_ms"], entry["replay"])
        if status == 422 and "not_your_run" in body:
            self.record("stolen_replay", True)
            return
        if status != 202:
            self.record("stolen_replay", False, "%s %s" % (status, body[:200]))
            return
        report = json.loads(body)["report"]
        for _ in range(60):
            if self.stop.wait(1):
                return
            status, body = self.request("GET", "/games/scores/reports/" + report, None,
                                        {"Authorization": "Bearer " + token})
            verdict = json.loads(body) if status == 200 else {}
            if verdict.get("status") == "pending":
                continue
            self.record("stolen_replay", verdict.get("status") == "refused", "verdict %s %s" % (status, body[:200]))
            return
        self.record("stolen_replay", False, "no verdict in 60 s")

    def analytics_overflow(self):
        batch = json.dumps({"client": "hostile-" + secrets.token_hex(4), "dropped": 2 ** 63 - 1,
                            "reports": [{"seq": 0, "type": "event", "name": "soak_hostile", "params": {}}]})
        form = urllib.parse.urlencode({"batch": batch})
        statuses = [self.request("POST", "/analytics/reports", form)[0] for _ in range(2)]
        public, _ = self.request("GET", "/analytics/summary")
        operator, body = self.request("GET", "/analytics/summary", None, {
            "Authorization": "Bearer " + self.server.secrets().get("operator_token", "")})
        ok = statuses == [200, 200] and public == 401 and operator == 200
        self.record("analytics_overflow", ok, "posts %s, public summary %s, operator summary %s %s" % (
            statuses, public, operator, body[:200]))

    def http_loop(self):
        actions = ["fake_token_body", "oversized_replay", "garbage_replay", "stolen_replay", "analytics_overflow"]
        n = 0
        token, player = None, None
        while not self.stop.wait(self.rng.uniform(3, 6)):
            action = actions[n % len(actions)]
            n += 1
            try:
                if token is None or n % 50 == 0:
                    token, player = self.signin()
                if action == "oversized_replay":
                    self.oversized_replay(token, player)
                elif action == "garbage_replay":
                    self.garbage_replay(token, player)
                else:
                    getattr(self, action)()
            except (OSError, ValueError, KeyError, RuntimeError, http.client.HTTPException) as e:
                self.record(action, False, "%s: %s" % (type(e).__name__, e))

    # --- rooms ---

    def run(self, argv, timeout, env=None):
        try:
            p = subprocess.run(argv, env=env or self.env, stdin=subprocess.DEVNULL, capture_output=True,
                               text=True, timeout=timeout)
            return p.returncode, p.stdout, p.stderr
        except subprocess.TimeoutExpired as e:
            return "timeout", e.stdout or "", e.stderr or ""

    def flood_loop(self):
        bench = os.path.join(self.build, "bench", "rooms", "rooms_load_bench")
        while not self.stop.wait(self.rng.uniform(3, 6)):
            rc, out, err = self.run([bench, "--server", "127.0.0.1:%d" % self.server.rooms_port, "--peers", "40",
                                     "--room", "10", "--seconds", "5", "--threads", "1", "--rate", "20"], 120)
            self.record("join_leave_flood", rc == 0, "exit %s: %s %s" % (rc, str(out)[-300:], str(err)[-300:]))

    def password_loop(self):
        folder = os.path.join(self.work, "clients", "hostile-password")
        os.makedirs(folder, exist_ok=True)
        env = dict(self.env, XDG_DATA_HOME=os.path.join(folder, "xdg-data"),
                   XDG_CONFIG_HOME=os.path.join(folder, "xdg-config"), AIRSTRAFE_LOG_LEVEL="info")
        airstrafe = os.path.join(self.build, "app", "airstrafe")
        n = 0
        while not self.stop.wait(self.rng.uniform(10, 20)):
            # Only at a locked race that is open: a guess at an empty name
            # would make the guesser's own room and lock the racers out.
            rc, out, err = self.run([airstrafe, "rooms", "list"], 30, env)
            try:
                rooms = json.loads(out) if rc == 0 else None
            except ValueError:
                rooms = None
            if rooms is None:
                self.record("wrong_password", False, "rooms list exit %s: %s" % (rc, str(err)[-300:]))
                continue
            if not any(self.locked_room in json.dumps(r) and r.get("locked") for r in rooms):
                continue
            n += 1
            # A refused racer waits for a room it never gets (the client's way):
            # the guess is over once the refusal is logged.
            rc, out, err = self.run([airstrafe, "play", "--headless", "--bot", "--map", self.race_map, "--mode",
                                     "race", "--room", self.locked_room, "--password", "guess%04d" % n,
                                     "--nickname", "r_guess", "--store", os.path.join(folder, "prefs.sqlite")],
                                    25, env)
            self.record("wrong_password", "wrong password" in str(err), "exit %s: %s" % (rc, str(err)[-600:]))

    def start(self):
        threads = [threading.Thread(target=self.http_loop, name="hostile-http", daemon=True),
                   threading.Thread(target=self.flood_loop, name="hostile-flood", daemon=True)]
        if self.locked_room:
            threads.append(threading.Thread(target=self.password_loop, name="hostile-password", daemon=True))
        for t in threads:
            t.start()
        return threads
