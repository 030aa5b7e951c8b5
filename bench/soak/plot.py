#!/usr/bin/env python3
"""Plots the soak's CSV (bench/soak/soak.py) into a PNG: server memory with
the +-10 % band around its value at minute 5, descriptors and threads, the
database size, p99 and p50 latencies of the probe, and the client cycles.
Only the standard library: the PNG is drawn and encoded here.

  bench/soak/plot.py docs/soak.csv docs/soak.png

Also prints whether the memory stayed within 10 % of its minute-5 value
(exit code 0 either way; 2 for an unreadable CSV).
"""

import argparse
import csv
import struct
import sys
import zlib

# 5x7 glyphs, one string of 7 rows of 5 pixels each ('#' set).
FONT = {
    " ": ".....,.....,.....,.....,.....,.....,.....",
    "0": ".###.,#...#,#..##,#.#.#,##..#,#...#,.###.",
    "1": "..#..,.##..,..#..,..#..,..#..,..#..,.###.",
    "2": ".###.,#...#,....#,...#.,..#..,.#...,#####",
    "3": "####.,....#,....#,.###.,....#,....#,####.",
    "4": "...#.,..##.,.#.#.,#..#.,#####,...#.,...#.",
    "5": "#####,#....,####.,....#,....#,#...#,.###.",
    "6": "..##.,.#...,#....,####.,#...#,#...#,.###.",
    "7": "#####,....#,...#.,..#..,.#...,.#...,.#...",
    "8": ".###.,#...#,#...#,.###.,#...#,#...#,.###.",
    "9": ".###.,#...#,#...#,.####,....#,...#.,.##..",
    "A": ".###.,#...#,#...#,#####,#...#,#...#,#...#",
    "B": "####.,#...#,#...#,####.,#...#,#...#,####.",
    "C": ".###.,#...#,#....,#....,#....,#...#,.###.",
    "D": "####.,#...#,#...#,#...#,#...#,#...#,####.",
    "E": "#####,#....,#....,####.,#....,#....,#####",
    "F": "#####,#....,#....,####.,#....,#....,#....",
    "G": ".###.,#...#,#....,#.###,#...#,#...#,.####",
    "H": "#...#,#...#,#...#,#####,#...#,#...#,#...#",
    "I": ".###.,..#..,..#..,..#..,..#..,..#..,.###.",
    "J": "..###,...#.,...#.,...#.,...#.,#..#.,.##..",
    "K": "#...#,#..#.,#.#..,##...,#.#..,#..#.,#...#",
    "L": "#....,#....,#....,#....,#....,#....,#####",
    "M": "#...#,##.##,#.#.#,#.#.#,#...#,#...#,#...#",
    "N": "#...#,#...#,##..#,#.#.#,#..##,#...#,#...#",
    "O": ".###.,#...#,#...#,#...#,#...#,#...#,.###.",
    "P": "####.,#...#,#...#,####.,#....,#....,#....",
    "Q": ".###.,#...#,#...#,#...#,#.#.#,#..#.,.##.#",
    "R": "####.,#...#,#...#,####.,#.#..,#..#.,#...#",
    "S": ".####,#....,#....,.###.,....#,....#,####.",
    "T": "#####,..#..,..#..,..#..,..#..,..#..,..#..",
    "U": "#...#,#...#,#...#,#...#,#...#,#...#,.###.",
    "V": "#...#,#...#,#...#,#...#,#...#,.#.#.,..#..",
    "W": "#...#,#...#,#...#,#.#.#,#.#.#,#.#.#,.#.#.",
    "X": "#...#,#...#,.#.#.,..#..,.#.#.,#...#,#...#",
    "Y": "#...#,#...#,.#.#.,..#..,..#..,..#..,..#..",
    "Z": "#####,....#,...#.,..#..,.#...,#....,#####",
    ".": ".....,.....,.....,.....,.....,.##..,.##..",
    ",": ".....,.....,.....,.....,.##..,..#..,.#...",
    "-": ".....,.....,.....,.###.,.....,.....,.....",
    "+": ".....,..#..,..#..,#####,..#..,..#..,.....",
    "=": ".....,.....,#####,.....,#####,.....,.....",
    "%": "##...,##..#,...#.,..#..,.#...,#..##,...##",
    "/": ".....,....#,...#.,..#..,.#...,#....,.....",
    ":": ".....,.##..,.##..,.....,.##..,.##..,.....",
    "(": "...#.,..#..,.#...,.#...,.#...,..#..,...#.",
    ")": ".#...,..#..,...#.,...#.,...#.,..#..,.#...",
}

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
GREY = (200, 200, 200)
COLOURS = [(31, 119, 180), (214, 39, 40), (44, 160, 44), (148, 103, 189)]


class Canvas:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = bytearray(WHITE * (width * height))

    def set(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 3
            self.px[i:i + 3] = bytes(colour)

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.set(x, y, colour)

    def line(self, x0, y0, x1, y1, colour, width=2, dash=0):
        x0, y0, x1, y1 = int(round(x0)), int(round(y0)), int(round(x1)), int(round(y1))
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err, step = dx + dy, 0
        while True:
            if not dash or (step // dash) % 2 == 0:
                self.rect(x0, y0, x0 + width, y0 + width, colour)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy
            step += 1

    def text(self, x, y, s, colour=BLACK, scale=2):
        for ch in s.upper():
            rows = FONT.get(ch, FONT[" "]).split(",")
            for ry, row in enumerate(rows):
                for rx, bit in enumerate(row):
                    if bit == "#":
                        self.rect(x + rx * scale, y + ry * scale, x + (rx + 1) * scale, y + (ry + 1) * scale,
                                  colour)
            x += 6 * scale

    def png(self):
        raw = b"".join(b"\x00" + bytes(self.px[y * self.w * 3:(y + 1) * self.w * 3]) for y in range(self.h))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def text_width(s, scale=2):
    return len(s) * 6 * scale


def nice_step(span, ticks=5):
    raw = span / ticks if span > 0 else 1.0
    magnitude = 10 ** len(str(int(raw))) / 10 if raw >= 1 else 10 ** -len(str(int(1 / raw)))
    for m in (1, 2, 2.5, 5, 10):
        if m * magnitude >= raw:
            return m * magnitude
    return 10 * magnitude


def label(v, step):
    # As many decimals as the step needs, so 0.25 steps do not read 0.2, 0.5.
    decimals = next(d for d in range(4) if abs(step * 10 ** d - round(step * 10 ** d)) < 1e-6 or d == 3)
    return "%.*f" % (decimals, v)


def panel(c, box, title, xs, series, bands=(), ymin0=True):
    """series: [(name, values)], bands: [(name, y)] drawn dashed grey."""
    x0, y0, x1, y1 = box
    c.text(x0, y0, title, scale=2)
    legend_x = x0
    for i, (name, _) in enumerate(series):
        colour = COLOURS[i % len(COLOURS)]
        c.rect(legend_x, y0 + 24, legend_x + 14, y0 + 32, colour)
        c.text(legend_x + 18, y0 + 22, name, colour, scale=2)
        legend_x += 18 + text_width(name) + 20
    left, top, right, bottom = x0 + 70, y0 + 46, x1 - 10, y1 - 30
    values = [v for _, vs in series for v in vs] + [y for _, y in bands]
    lo = 0.0 if ymin0 else min(values)
    hi = max(values) if values else 1.0
    if hi <= lo:
        hi = lo + 1.0
    step = nice_step(hi - lo)
    lo = (lo // step) * step
    hi = lo + step * (int((hi - lo) / step - 1e-9) + 1)
    xmax = max(xs) if xs and max(xs) > 0 else 1

    def sx(x):
        return left + (right - left) * x / xmax

    def sy(y):
        return bottom - (bottom - top) * (y - lo) / (hi - lo)
    v = lo
    while v <= hi + step / 2:
        y = int(sy(v))
        c.line(left, y, right, y, GREY, width=1)
        s = label(v, step)
        c.text(left - 8 - text_width(s), y - 7, s)
        v += step
    xstep = 10 if xmax > 20 else (5 if xmax > 5 else 1)
    m = 0
    while m <= xmax:
        x = int(sx(m))
        c.line(x, bottom, x, bottom + 5, BLACK, width=1)
        c.text(x - text_width(str(m)) // 2, bottom + 9, str(m))
        m += xstep
    c.line(left, top, left, bottom, BLACK, width=1)
    c.line(left, bottom, right, bottom, BLACK, width=1)
    for i, (name, y) in enumerate(bands):
        c.line(left, sy(y), right, sy(y), (120, 120, 120), width=1, dash=6)
        # The first label above its line, the others below, clear of a flat series between them.
        c.text(right - text_width(name), int(sy(y)) + (-18 if i == 0 else 5), name, (90, 90, 90))
    for i, (_, vs) in enumerate(series):
        colour = COLOURS[i % len(COLOURS)]
        points = [(sx(x), sy(y)) for x, y in zip(xs, vs)]
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            c.line(ax, ay, bx, by, colour)
        if len(points) == 1:
            c.rect(int(points[0][0]), int(points[0][1]), int(points[0][0]) + 3, int(points[0][1]) + 3, colour)


def main():
    p = argparse.ArgumentParser(description="Plot the soak CSV into a PNG (standard library only).")
    p.add_argument("csv", help="CSV written by bench/soak/soak.py")
    p.add_argument("png", help="PNG to write")
    p.add_argument("--baseline-minute", type=int, default=5,
                   help="minute whose memory the +-10 %% band is drawn around (default 5)")
    a = p.parse_args()
    try:
        with open(a.csv) as f:
            rows = list(csv.DictReader(f))
        xs = [int(r["minute"]) for r in rows]
        col = {k: [float(r[k]) for r in rows] for k in rows[0] if k != "utc"} if rows else {}
    except (OSError, KeyError, ValueError) as e:
        print("plot: cannot read %s: %s" % (a.csv, e), file=sys.stderr)
        return 2
    if not rows:
        print("plot: %s has no rows" % a.csv, file=sys.stderr)
        return 2

    rss = [v / 1024 for v in col["rss_kb"]]
    bands, verdict = [], "memory: fewer than %d minutes sampled" % (a.baseline_minute + 1)
    if a.baseline_minute in xs:
        base = rss[xs.index(a.baseline_minute)]
        later = [v for x, v in zip(xs, rss) if x >= a.baseline_minute]
        worst = max(abs(v - base) / base for v in later)
        bands = [("+10%", base * 1.1), ("-10%", base * 0.9)]
        verdict = ("memory: %.1f MB at minute %d, %.1f MB at the end, %.1f..%.1f MB after; largest departure "
                   "%.1f %% (%s 10 %%)" % (base, a.baseline_minute, rss[-1], min(later), max(later), worst * 100,
                                           "within" if worst <= 0.10 else "NOT within"))

    W, H = 1400, 1000
    c = Canvas(W, H)
    c.text(20, 12, "AIRSTRAFE-SERVER SOAK, %d MINUTES  (X AXIS: MINUTES)" % xs[-1], scale=3)
    db_mb = [(a_ + b_) / 1e6 for a_, b_ in zip(col["db_bytes"], col["wal_bytes"])]
    boxes = [(x, y, x + W // 2 - 20, y + 300) for y in (50, 365, 680) for x in (10, W // 2 + 10)]
    panel(c, boxes[0], "SERVER RSS (MB)", xs, [("RSS", rss)], bands)
    panel(c, boxes[1], "OPEN FDS AND THREADS", xs, [("FDS", col["fds"]), ("THREADS", col["threads"])])
    panel(c, boxes[2], "DATABASE (MB)", xs, [("SQLITE3 + WAL", db_mb), ("WAL", [v / 1e6 for v in
                                                                           col["wal_bytes"]])])
    panel(c, boxes[3], "P99 LATENCY (MS), 50 REQUESTS A MINUTE", xs,
          [("SCORE REPORT", col["report_p99_ms"]), ("TOP 10", col["top10_p99_ms"])])
    panel(c, boxes[4], "P50 LATENCY (MS)", xs,
          [("SCORE REPORT", col["report_p50_ms"]), ("TOP 10", col["top10_p50_ms"])])
    if "race_cycles_done" in col:
        failed = [a_ + b_ for a_, b_ in zip(col["cycles_failed"], col["race_cycles_failed"])]
        panel(c, boxes[5], "CYCLES, HOSTILE ACTIONS (TOTAL)", xs,
              [("DONE", col["cycles_done"]), ("FAILED", failed), ("RACES", col["race_cycles_done"]),
               ("HOSTILE", col["hostile_done"])])
    else:
        panel(c, boxes[5], "CLIENT CYCLES (TOTAL)", xs,
              [("DONE", col["cycles_done"]), ("FAILED", col["cycles_failed"])])
    with open(a.png, "wb") as f:
        f.write(c.png())
    print(verdict)
    return 0


if __name__ == "__main__":
    sys.exit(main())
