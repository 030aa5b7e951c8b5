#!/usr/bin/env python3
"""Soak of airstrafe-server: one server on a fresh data folder, many headless
bot clients, resources and latencies sampled every minute into a CSV.

Each client is a loop with its own folder, so its own preference store and
device credential (its own account). A cycle is the game's own road:

  airstrafe play --headless --bot --map M --mode classic|speedrun --store S
      (signs in, downloads the configuration, plays the map with the bot and
       reports the finish to the leaderboard through the signed-in provider)
  airstrafe cloud save --store S
      (signs in again and uploads the 14 progress values)

then a random pause, so the load stays polite on a shared machine. A cycle
fails when a command exits non-zero, the run does not finish, or the save
reports an error; every failure is written to failures.log with its output.

Every --sample-every seconds one CSV row: the server's RSS and threads
(/proc/PID/status), open descriptors (/proc/PID/fd), the database size
(server.sqlite3 and its -wal), the p50/p99 latency of --probe-requests score
reports and as many top-10 reads made by a probe account of its own, the
cycles done and failed so far, and CPU seconds of the server and the clients.

Next to them, with --race-groups, groups of `play --headless --bot --mode
race --room NAME` racers cycling through their rooms on the server's room
service (one group locked with a password), and with --hostile the peers
that try what an attacker would (bench/soak/hostile.py): fake-token bodies
of 8 MB, replays over the cap and garbage ones, rank 1's replay reported by
a fresh account, analytics that would overflow the sums, join/leave floods
of room peers (rooms_load_bench) and wrong room passwords. A hostile
action answered as the server documents is counted in hostile_done, any
other answer in hostile_unexpected (listed in hostile.log).

The bot is deterministic: a second account that runs a map in the same mode
makes the same run, and the server refuses its report as another player's
run (422 not_your_run; the client logs "refused: This is the run of ...").
That is the server doing its job, not a failed cycle: it is counted in
not_your_run.

  bench/soak/soak.py --duration 3600 --clients 100 --csv docs/soak.csv
  bench/soak/plot.py docs/soak.csv docs/soak.png
"""

import argparse
import collections
import http.client
import json
import os
import random
import re
import secrets
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostile as hostile_peers  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# Ten built-in maps with both leaderboards, short and long ones.
DEFAULT_MAPS = ("bhop_first,bhop_brk,bhop_blocks,bhop_continuous,bhop_avantura,"
                "bhop_cave,bhop_colorhop,bhop_csr,bhop_darkstars,bhop_desert")

CSV_COLUMNS = [
    "minute", "elapsed_s", "utc", "rss_kb", "fds", "threads", "db_bytes", "wal_bytes",
    "report_p50_ms", "report_p99_ms", "top10_p50_ms", "top10_p99_ms", "probe_errors",
    "cycles_done", "cycles_failed", "server_cpu_s", "clients_cpu_s",
    "race_cycles_done", "race_cycles_failed", "not_your_run", "hostile_done", "hostile_unexpected",
]


def log(message):
    print(time.strftime("%H:%M:%S") + " soak: " + message, file=sys.stderr, flush=True)


def parse_args():
    p = argparse.ArgumentParser(
        description="Soak airstrafe-server with headless bot clients and sample its resources.",
        epilog="The CSV is written row by row, so a run cut short keeps what it sampled. "
               "Exit code 0 when the server stayed up to the end and stopped cleanly, 1 otherwise.")
    p.add_argument("--duration", type=float, default=3600, help="seconds of load (default 3600)")
    p.add_argument("--clients", type=int, default=100, help="bot clients (default 100)")
    p.add_argument("--pause-min", type=float, default=20, help="shortest pause after a cycle, s (default 20)")
    p.add_argument("--pause-max", type=float, default=40, help="longest pause after a cycle, s (default 40)")
    p.add_argument("--sample-every", type=float, default=60, help="seconds between samples (default 60)")
    p.add_argument("--probe-requests", type=int, default=50,
                   help="timed requests per endpoint and sample (default 50)")
    p.add_argument("--maps", default=DEFAULT_MAPS, help="comma-separated map rotation")
    p.add_argument("--modes", default="classic,speedrun", help="comma-separated modes (default classic,speedrun)")
    p.add_argument("--build", default=os.path.join(ROOT, "build", "default"),
                   help="build folder holding app/airstrafe and server/airstrafe-server")
    p.add_argument("--csv", default=os.path.join(ROOT, "docs", "soak.csv"), help="CSV to write")
    p.add_argument("--work", help="work folder (default: a new one under /tmp, kept for its logs)")
    p.add_argument("--score-proofs", choices=("required", "off"), default="required",
                   help="the server's score proofs (default required: every run's replay re-simulated)")
    p.add_argument("--race-groups", type=int, default=3,
                   help="rooms raced by bot groups, the last one locked (default 3; 0: no races)")
    p.add_argument("--racers", type=int, default=3, help="bots per race group (default 3)")
    p.add_argument("--race-map", default="bhop_first", help="map of the races (default bhop_first)")
    p.add_argument("--hostile", type=int, default=1, choices=(0, 1),
                   help="1 (default): run the hostile peers, 0: honest load only")
    a = p.parse_args()
    if a.clients < 1 or a.duration <= 0 or a.sample_every <= 0 or a.probe_requests < 1:
        p.error("--clients, --duration, --sample-every and --probe-requests must be positive")
    if a.pause_min < 0 or a.pause_max < a.pause_min:
        p.error("--pause-min must be 0 or more and at most --pause-max")
    return a


# --- the server -------------------------------------------------------------

class Server:
    def __init__(self, binary, work, score_proofs):
        self.data = os.path.join(work, "server-data")
        os.makedirs(self.data)
        # Every client comes from 127.0.0.1: the per-address limits would
        # count them all as one player (a load balancer's case).
        with open(os.path.join(self.data, "server-settings.json"), "w") as f:
            json.dump({"accounts": {"new_per_address": 0},
                       "quotas": {"cloud_save_new_accounts_per_address_per_hour": 0,
                                  "cloud_prefs_new_uids_per_address_per_hour": 0,
                                  "analytics_reports_per_address_per_hour": 0},
                       # 100 honest clients share one address: its share of
                       # the verifiers is the whole queue.
                       "score_proofs": {"pending_per_address": 256}}, f)
        self.out_path = os.path.join(work, "server.out")
        self.log_path = os.path.join(work, "server.log")
        self.proc = subprocess.Popen(
            # The samples report bare scores: the write path without proofs.
            [binary, "--data", self.data, "--http", "127.0.0.1:0", "--rooms", "127.0.0.1:0",
             "--score-proofs", score_proofs],
            stdout=open(self.out_path, "w"), stderr=open(self.log_path, "w"), stdin=subprocess.DEVNULL)
        self.base = None
        self.rooms_port = None
        for _ in range(200):
            with open(self.out_path) as f:
                text = f.read()
            m = re.search(r"listening on (http://[0-9.]+:\d+)", text)
            r = re.search(r"rooms on udp://[0-9.]+:(\d+)", text)
            if m and r:
                self.base = m.group(1)
                self.rooms_port = int(r.group(1))
                break
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        if not self.base:
            raise RuntimeError("the server did not start; see " + self.log_path)
        self.host, self.port = urllib.parse.urlsplit(self.base).hostname, urllib.parse.urlsplit(self.base).port

    def status(self):
        fields = {}
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
        return int(fields["VmRSS"].split()[0]), int(fields["Threads"])

    def fds(self):
        return len(os.listdir("/proc/%d/fd" % self.proc.pid))

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.proc.pid) as f:
            parts = f.read().rsplit(")", 1)[1].split()
        return (int(parts[11]) + int(parts[12])) / os.sysconf("SC_CLK_TCK")

    def db_sizes(self):
        def size(name):
            try:
                return os.path.getsize(os.path.join(self.data, name))
            except OSError:
                return 0
        return size("server.sqlite3"), size("server.sqlite3-wal")

    def secrets(self):
        with open(os.path.join(self.data, "secrets.json")) as f:
            return json.load(f)

    def stop(self, timeout=30):
        """SIGTERM; the exit code, or None when it did not stop in time."""
        if self.proc.poll() is not None:
            return self.proc.returncode
        self.proc.send_signal(signal.SIGTERM)
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None


def client_environment(server):
    """What points a client at the soak's server: one variable per service
    (the settings have no single base address), and the service secrets an
    operator hands to clients of a remote server."""
    base = server.base
    env = dict(os.environ)
    env.update({
        "AIRSTRAFE_CONFIG_URL": base + "/",
        "AIRSTRAFE_TIME_URL": base + "/health",
        "AIRSTRAFE_BUNDLE_URL": base + "/bundles/",
        "AIRSTRAFE_GAME_SERVICES_URL": base + "/games/",
        "AIRSTRAFE_CHAT_URL": base + "/chat/",
        "AIRSTRAFE_CLOUD_SAVE_URL": base + "/cloudsave/",
        "AIRSTRAFE_CLOUD_PREFS_URL": base + "/cloudprefs/",
        "AIRSTRAFE_ANALYTICS_URL": base + "/analytics/",
    })
    s = server.secrets()
    env["AIRSTRAFE_CLOUD_SAVE_KEY"] = s.get("cloud_save_secret_key", "")
    env["AIRSTRAFE_CLOUD_PREFS_PASSWORD"] = s.get("cloud_prefs_password", "")
    env["AIRSTRAFE_ROOM_HOST"] = "127.0.0.1"
    env["AIRSTRAFE_ROOM_PORT"] = str(server.rooms_port)
    env.pop("AIRSTRAFE_SETTINGS", None)
    env.pop("AIRSTRAFE_PREFS", None)
    env.pop("AIRSTRAFE_LOG_LEVEL", None)
    return env


# --- the clients ------------------------------------------------------------

class Counters:
    def __init__(self):
        self.lock = threading.Lock()
        self.done = 0
        self.failed = 0
        self.reasons = collections.Counter()
        self.not_your_run = 0
        self.race_done = 0
        self.race_failed = 0

    def add(self, failure):
        with self.lock:
            if failure:
                self.failed += 1
                self.reasons[failure] += 1
            else:
                self.done += 1

    def add_race(self, failure):
        with self.lock:
            if failure:
                self.race_failed += 1
                self.reasons["race: " + failure] += 1
            else:
                self.race_done += 1

    def add_not_your_run(self, count):
        with self.lock:
            self.not_your_run += count

    def snapshot(self):
        with self.lock:
            return self.done, self.failed

    def extra(self):
        with self.lock:
            return self.race_done, self.race_failed, self.not_your_run


class Client(threading.Thread):
    def __init__(self, index, args, env, work, counters, stop, failure_log):
        super().__init__(daemon=True, name="client%03d" % index)
        self.index = index
        self.args = args
        self.folder = os.path.join(work, "clients", "%03d" % index)
        os.makedirs(self.folder)
        self.env = dict(env)
        # The client's own data and config folders: its download cache and
        # anything else it keeps stay apart from the other clients.
        self.env["XDG_DATA_HOME"] = os.path.join(self.folder, "xdg-data")
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.folder, "xdg-config")
        self.store = os.path.join(self.folder, "prefs.sqlite")
        self.counters = counters
        self.stop = stop
        self.failure_log = failure_log
        self.rng = random.Random(index)
        self.maps = args.maps.split(",")
        self.modes = args.modes.split(",")

    def run_command(self, argv, timeout):
        try:
            p = subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                               text=True, timeout=timeout)
            return p.returncode, p.stdout, p.stderr
        except subprocess.TimeoutExpired as e:
            return "timeout", e.stdout or "", e.stderr or ""

    def cycle(self, n):
        airstrafe = os.path.join(self.args.build, "app", "airstrafe")
        game_map = self.maps[(self.index + n) % len(self.maps)]
        mode = self.modes[(self.index + n // len(self.maps)) % len(self.modes)]
        what = "%s %s" % (game_map, mode)
        rc, out, err = self.run_command(
            [airstrafe, "play", "--headless", "--bot", "--map", game_map, "--mode", mode, "--store", self.store],
            timeout=600)
        if rc != 0:
            return "play exit %s" % rc, what, out, err
        try:
            summary = json.loads(out.strip().splitlines()[-1])
        except (ValueError, IndexError):
            return "play summary unreadable", what, out, err
        if not summary.get("finished"):
            return "run not finished", what, out, err
        # Another account's identical bot run already holds this board's
        # place: refused as its run, as it should be (not a failure).
        self.counters.add_not_your_run(err.count("refused: This is the run of"))
        rc, out, err = self.run_command([airstrafe, "cloud", "save", "--store", self.store], timeout=600)
        if rc != 0:
            return "cloud save exit %s" % rc, what, out, err
        return None, what, out, err

    def run(self):
        # Staggered starts, so the clients do not move in step.
        if self.stop.wait(self.rng.uniform(0, self.args.pause_max)):
            return
        n = 0
        while not self.stop.is_set():
            failure, what, out, err = self.cycle(n)
            self.counters.add(failure)
            if failure:
                with self.failure_log[0]:
                    f = self.failure_log[1]
                    f.write("%s %s cycle %d (%s): %s\n--- stdout\n%s\n--- stderr\n%s\n\n" % (
                        time.strftime("%H:%M:%S"), self.name, n, what, failure, out[-2000:], err[-4000:]))
                    f.flush()
            n += 1
            self.stop.wait(self.rng.uniform(self.args.pause_min, self.args.pause_max))


class Racer(Client):
    """A bot of a race group: `play --mode race --room ROOM` again and again.
    Racers of a group start their cycles at their own times, so some race
    and a late one watches the race to its end; either way the cycle ends
    with the run's summary and exit 0. A cycle fails when the command exits
    non-zero, the summary is unreadable or names no room (never joined)."""

    def __init__(self, index, group, seat, args, env, work, counters, stop, failure_log):
        super().__init__(index, args, env, work, counters, stop, failure_log)
        self.name = "race%d-%d" % (group, seat)
        self.room = "soak%d" % group
        self.nickname = "r%d_%d" % (group, seat)
        locked = group == args.race_groups - 1 and args.race_groups > 1
        self.password = ["--password", "s3cret"] if locked else []

    def cycle(self, n):
        airstrafe = os.path.join(self.args.build, "app", "airstrafe")
        what = "%s race room %s%s" % (self.args.race_map, self.room, " (locked)" if self.password else "")
        rc, out, err = self.run_command(
            [airstrafe, "play", "--headless", "--bot", "--map", self.args.race_map, "--mode", "race",
             "--room", self.room, "--nickname", self.nickname, "--store", self.store] + self.password,
            timeout=600)
        if rc != 0:
            return "race exit %s" % rc, what, out, err
        try:
            summary = json.loads(out.strip().splitlines()[-1])
        except (ValueError, IndexError):
            return "race summary unreadable", what, out, err
        if not summary.get("room"):
            return "race never joined its room", what, out, err
        return None, what, out, err

    def run(self):
        if self.stop.wait(self.rng.uniform(0, 10)):
            return
        n = 0
        while not self.stop.is_set():
            failure, what, out, err = self.cycle(n)
            self.counters.add_race(failure)
            if failure:
                with self.failure_log[0]:
                    self.failure_log[1].write("%s %s cycle %d (%s): %s\n--- stdout\n%s\n--- stderr\n%s\n\n" % (
                        time.strftime("%H:%M:%S"), self.name, n, what, failure, out[-2000:], err[-4000:]))
                    self.failure_log[1].flush()
            n += 1
            self.stop.wait(self.rng.uniform(2, 8))


# --- the probe --------------------------------------------------------------

class Probe:
    """An account of its own that times score reports and top-10 reads,
    one new connection per request as the game's web client makes them."""

    def __init__(self, server, board, proofs_required):
        self.server = server
        self.board = board
        # With proofs required a bare score is refused at once (422
        # no_replay) by the route's cheap checks: still the report's path.
        self.report_ok = (422,) if proofs_required else (200,)
        status, body = self.request("POST", "/games/signin", urllib.parse.urlencode({
            "device_id": secrets.token_hex(16), "device_secret": secrets.token_hex(32)}), {})
        if status != 200:
            raise RuntimeError("probe sign-in answered %s: %s" % (status, body[:200]))
        answer = json.loads(body)
        self.token, self.player = answer["token"], answer["player_id"]

    def request(self, method, path, body, headers):
        conn = http.client.HTTPConnection(self.server.host, self.server.port, timeout=30)
        try:
            if body is not None:
                headers = dict(headers, **{"Content-Type": "application/x-www-form-urlencoded"})
            conn.request(method, path, body=body, headers=headers)
            response = conn.getresponse()
            return response.status, response.read().decode("utf-8", "replace")
        finally:
            conn.close()

    def timed(self, method, path, body, headers, ok=(200,)):
        start = time.perf_counter()
        try:
            status, _ = self.request(method, path, body, headers)
        except OSError:
            status = None
        return (time.perf_counter() - start) * 1000.0, status in ok

    def sample(self, count):
        reports, tops, errors = [], [], 0
        auth = {"Authorization": "Bearer " + self.token}
        top_path = "/games/scores/top?" + urllib.parse.urlencode({"board": self.board, "limit": 10})
        for _ in range(count):
            body = urllib.parse.urlencode({"board": self.board, "player_id": self.player,
                                           "score_ms": random.randint(60000, 600000)})
            ms, ok = self.timed("POST", "/games/scores", body, auth, self.report_ok)
            reports.append(ms)
            errors += not ok
            ms, ok = self.timed("GET", top_path, None, {})
            tops.append(ms)
            errors += not ok
        return percentiles(reports), percentiles(tops), errors


def percentiles(values):
    """p50 and p99, nearest rank."""
    ordered = sorted(values)
    def rank(p):
        return ordered[max(0, min(len(ordered) - 1, int(round(p / 100.0 * len(ordered) + 0.5)) - 1))]
    return rank(50), rank(99)


def own_home(work):
    """HOME and the XDG folders of everything the soak starts move into the
    work folder: neither the server nor a client reads or writes the user's
    own game data."""
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    os.environ.update({
        "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
    })


def board_of(build, game_map):
    out = subprocess.run([os.path.join(build, "app", "airstrafe"), "maps"], capture_output=True, text=True,
                         check=True).stdout
    for m in json.loads(out):
        if m["scene"] == game_map and m["classic_board"]:
            return m["classic_board"]
    raise RuntimeError("map %s has no classic leaderboard" % game_map)


def status_histogram(log_path):
    """(method path-without-query, status) -> count, from the server's request log."""
    counts = collections.Counter()
    line_re = re.compile(r"server: \S+ (GET|POST|PUT|DELETE|HEAD) (\S+) (\d{3}) ")
    other = collections.Counter()
    with open(log_path, errors="replace") as f:
        for line in f:
            m = line_re.search(line)
            if m:
                path = re.sub(r"/[0-9a-f]{32}$", "/ID", m.group(2).split("?")[0])  # one line for all reports
                counts[(m.group(1) + " " + path, m.group(3))] += 1
            elif line.startswith(("[warn]", "[error]")):
                other[line.strip()[:160]] += 1
    return counts, other


# --- the run ----------------------------------------------------------------

def main():
    args = parse_args()
    for binary in ("app/airstrafe", "server/airstrafe-server"):
        if not os.access(os.path.join(args.build, binary), os.X_OK):
            sys.exit("soak: build %s first (cmake --build --preset default)" % os.path.join(args.build, binary))
    work = args.work or tempfile.mkdtemp(prefix="airstrafe-soak-")
    os.makedirs(work, exist_ok=True)
    own_home(work)
    for game_map in args.maps.split(","):
        board_of(args.build, game_map)  # every map of the rotation has a board the scores go to
    log("work folder %s" % work)

    server = Server(os.path.join(args.build, "server", "airstrafe-server"), work, args.score_proofs)
    log("server pid %d on %s, rooms on udp port %d" % (server.proc.pid, server.base, server.rooms_port))
    env = client_environment(server)
    probe = Probe(server, board_of(args.build, args.maps.split(",")[0]), args.score_proofs == "required")

    counters = Counters()
    stop = threading.Event()
    failure_log = (threading.Lock(), open(os.path.join(work, "failures.log"), "w"))
    clients = [Client(i, args, env, work, counters, stop, failure_log) for i in range(args.clients)]
    racers = [Racer(1000 + g * 100 + k, g, k, args, env, work, counters, stop, failure_log)
              for g in range(args.race_groups) for k in range(args.racers)]
    locked_room = "soak%d" % (args.race_groups - 1) if args.race_groups > 1 else None
    boards = [board_of(args.build, m) for m in args.maps.split(",")]
    hostile = hostile_peers.Hostile(server, env, args.build, boards, work, stop, locked_room, args.race_map)

    os.makedirs(os.path.dirname(os.path.abspath(args.csv)), exist_ok=True)
    csv = open(args.csv, "w")
    csv.write(",".join(CSV_COLUMNS) + "\n")
    csv.flush()

    start = time.monotonic()
    for c in clients + racers:
        c.start()
    hostile_threads = hostile.start() if args.hostile else []
    log("%d race bots in %d rooms, %d hostile threads" % (len(racers), args.race_groups, len(hostile_threads)))
    log("%d clients started; %g s of load, a sample every %g s" % (args.clients, args.duration, args.sample_every))

    server_died = False
    minute = 0
    while True:
        target = start + minute * args.sample_every
        time.sleep(max(0.0, target - time.monotonic()))
        if server.proc.poll() is not None:
            log("the server exited with %s" % server.proc.returncode)
            server_died = True
            break
        rss, threads = server.status()
        fds = server.fds()
        db, wal = server.db_sizes()
        (r50, r99), (t50, t99), probe_errors = probe.sample(args.probe_requests)
        done, failed = counters.snapshot()
        race_done, race_failed, not_your_run = counters.extra()
        hostile_done, hostile_unexpected = hostile.snapshot()
        row = [minute, "%.0f" % (time.monotonic() - start), time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime()),
               rss, fds, threads, db, wal, "%.2f" % r50, "%.2f" % r99, "%.2f" % t50, "%.2f" % t99, probe_errors,
               done, failed, "%.1f" % server.cpu_seconds(), "%.1f" % (os.times().children_user +
                                                                     os.times().children_system),
               race_done, race_failed, not_your_run, hostile_done, hostile_unexpected]
        csv.write(",".join(str(v) for v in row) + "\n")
        csv.flush()
        log("min %d: rss %.1f MB, %d fds, %d threads, db %.1f MB + wal %.1f MB, p99 report %.1f ms top %.1f ms, "
            "cycles %d done %d failed, races %d done %d failed, %d not_your_run, hostile %d/%d unexpected"
            % (minute, rss / 1024, fds, threads, db / 1e6, wal / 1e6, r99, t99, done, failed, race_done,
               race_failed, not_your_run, hostile_unexpected, hostile_done + hostile_unexpected))
        if minute * args.sample_every >= args.duration:
            break
        minute += 1

    log("stopping the clients (each ends its cycle)")
    stop.set()
    for c in clients + racers + hostile_threads:
        c.join(timeout=660)
    stop_started = time.monotonic()
    code = server.stop()
    log("server stopped with %s after %.1f s" % (code, time.monotonic() - stop_started))
    csv.close()

    counts, warnings = status_histogram(server.log_path)
    done, failed = counters.snapshot()
    race_done, race_failed, not_your_run = counters.extra()
    print(json.dumps({
        "work": work, "csv": args.csv, "cycles_done": done, "cycles_failed": failed,
        "race_cycles_done": race_done, "race_cycles_failed": race_failed,
        "not_your_run_refusals": not_your_run, "hostile": hostile.summary(),
        "failure_reasons": dict(counters.reasons), "server_exit": code, "server_died": server_died,
        "requests": {"%s %s" % k: v for k, v in sorted(counts.items())},
        "server_warnings": dict(warnings.most_common(20)),
    }, indent=1))
    return 0 if code == 0 and not server_died else 1


if __name__ == "__main__":
    sys.exit(main())
