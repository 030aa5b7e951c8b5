#!/usr/bin/env python3
"""Writes the game's UI pictures as SVG text into art/svg/ (one file per
picture name) and the item contact sheet art/svg/contact_sheet.svg.

Every item of the catalogue is a model silhouette (knife, bayonet,
butterfly knife, karambit, Glock-18, USP, AK-47, M4A1, AWP, glove) filled
with the pattern its skin is named after (camo, tiles, chrome, fire,
tiger ...). The build rasterises the SVGs with rsvg-convert; run this
script again after changing it and commit the SVGs it writes.

    python3 art/make_pictures.py
"""
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "svg")
SIZE = 256

# ---------------------------------------------------------------- models
# Each model: list of (part, svg shape) in a 256 box; part "skin" takes the
# skin pattern, "grip" a dark shade, "steel" plain metal.

def knife():
    return [("grip", '<rect x="16" y="116" width="90" height="30" rx="12"/>'),
            ("steel", '<rect x="100" y="100" width="14" height="62" rx="3"/>'),
            ("skin", '<path d="M112,108 L196,106 Q236,108 248,122 Q214,148 112,152 Z"/>')]

def bayonet():
    return [("grip", '<rect x="14" y="114" width="92" height="32" rx="8"/>'),
            ("steel", '<circle cx="22" cy="130" r="12" fill="none" stroke-width="6"/>'),
            ("steel", '<rect x="100" y="96" width="12" height="70" rx="3"/>'),
            ("skin", '<path d="M110,108 L170,108 L176,100 L182,108 L188,100 L194,108 L200,100 L206,108 '
                     'L222,108 L252,128 L110,152 Z"/>'),
            ("dark", '<path d="M120,128 L220,124" stroke-width="4" fill="none"/>')]

def butterfly():
    return [("skin", '<path d="M14,112 H106 V130 H14 Z"/>'),
            ("skin", '<path d="M14,134 H106 V152 H14 Z"/>'),
            ("hole", '<circle cx="34" cy="121" r="4"/><circle cx="58" cy="121" r="4"/><circle cx="82" cy="121" r="4"/>'
                     '<circle cx="34" cy="143" r="4"/><circle cx="58" cy="143" r="4"/><circle cx="82" cy="143" r="4"/>'),
            ("steel", '<rect x="104" y="110" width="10" height="44" rx="3"/>'),
            ("skin", '<path d="M112,116 L200,116 Q226,114 250,128 L226,134 Q180,148 112,146 Z"/>')]

def karambit():
    return [("grip", '<path d="M52,150 L130,134 L134,156 L60,176 Z"/>'),
            ("steel", '<circle cx="40" cy="170" r="22" fill="none" stroke-width="10"/>'),
            ("skin", '<path d="M124,132 C170,126 210,104 232,56 C236,104 200,150 130,160 Z"/>')]

def glock():
    return [("skin", '<path d="M30,74 H220 V112 H30 Z"/>'),
            ("grip", '<path d="M52,112 H150 L146,124 H112 Q108,146 122,150 L100,222 H52 L72,124 Z"/>'),
            ("dark", '<path d="M112,124 Q108,146 124,148" fill="none" stroke-width="6"/>'),
            ("steel", '<rect x="210" y="80" width="12" height="10"/>')]

def usp():
    return [("skin", '<path d="M26,76 H196 V112 H26 Z"/>'),
            ("dark", '<rect x="192" y="80" width="60" height="28" rx="6"/>'),
            ("grip", '<path d="M46,112 H142 L138,124 H106 Q102,146 116,150 L94,222 H46 L66,124 Z"/>'),
            ("dark", '<path d="M106,124 Q102,146 118,148" fill="none" stroke-width="6"/>')]

def ak47():
    return [("skin", '<path d="M4,122 L56,112 L70,112 L70,146 L20,168 L4,160 Z"/>'),
            ("skin", '<path d="M66,106 H150 V134 H66 Z"/>'),
            ("skin", '<path d="M150,108 H196 V128 H150 Z"/>'),
            ("dark", '<rect x="196" y="112" width="58" height="8"/><rect x="150" y="100" width="60" height="6"/>'),
            ("dark", '<path d="M112,134 H136 Q140,170 162,198 L140,210 Q116,178 112,134 Z"/>'),
            ("grip", '<path d="M84,134 H100 L94,170 H78 Z"/>')]

def m4a1():
    return [("grip", '<path d="M4,116 H48 V150 H14 Z"/><rect x="44" y="122" width="24" height="10"/>'),
            ("skin", '<path d="M66,108 H158 V136 H66 Z"/>'),
            ("skin", '<rect x="90" y="92" width="50" height="14" rx="3"/>'),
            ("skin", '<rect x="156" y="108" width="52" height="22" rx="4"/>'),
            ("dark", '<rect x="206" y="115" width="40" height="8"/><rect x="244" y="112" width="10" height="14"/>'),
            ("dark", '<path d="M112,136 H134 L138,196 H116 Z"/>'),
            ("grip", '<path d="M80,136 H96 L90,172 H74 Z"/>')]

def awp():
    return [("skin", '<path d="M2,120 L60,112 L76,112 L76,144 L50,146 Q40,160 26,170 L2,170 Z"/>'),
            ("hole", '<path d="M30,136 Q44,134 52,146 Q40,156 30,152 Z"/>'),
            ("skin", '<path d="M72,110 H176 V138 H72 Z"/>'),
            ("dark", '<rect x="176" y="118" width="80" height="9"/>'),
            ("dark", '<rect x="92" y="82" width="76" height="20" rx="8"/><rect x="120" y="100" width="16" height="10"/>'),
            ("steel", '<circle cx="166" cy="92" r="8"/>'),
            ("dark", '<rect x="118" y="138" width="18" height="30"/>'),
            ("grip", '<path d="M84,138 H100 L94,170 H78 Z"/>')]

def glove():
    fingers = "".join(f'<rect x="{x}" y="{y}" width="24" height="{h}" rx="12"/>'
                      for x, y, h in [(72, 52, 100), (100, 36, 110), (128, 40, 110), (156, 60, 96)])
    return [("skin", fingers + '<path d="M70,110 H182 V196 Q126,214 70,196 Z"/>'
                     '<path d="M72,150 L34,112 Q24,100 36,92 Q46,88 54,98 L92,140 Z"/>'),
            ("cuff", '<path d="M72,190 Q126,206 180,190 L184,240 H68 Z"/>'),
            ("line", '<path d="M84,120 V150 M112,112 V150 M140,112 V150 M168,120 V150" fill="none" stroke-width="3"/>')]

MODELS = {"knife": knife, "bayonet": bayonet, "butterfly": butterfly, "karambit": karambit,
          "glock18": glock, "usp": usp, "ak47": ak47, "m4a1": m4a1, "awp": awp, "gloves": glove}

# --------------------------------------------------------------- patterns
# Each pattern: (fill colour or gradient, list of extra shapes), drawn over
# the whole box and clipped to the model's skin parts.

def rng(name):
    return random.Random(sum(ord(c) * (i + 1) for i, c in enumerate(name)))

def grad(pid, stops, x2=0, y2=1):
    s = "".join(f'<stop offset="{o}" stop-color="{c}"/>' for o, c in stops)
    return f'<linearGradient id="{pid}" x1="0" y1="0" x2="{x2}" y2="{y2}">{s}</linearGradient>', f"url(#{pid})"

def blobs(r, colours, n, rmin, rmax):
    out = []
    for _ in range(n):
        x, y = r.uniform(0, SIZE), r.uniform(40, 230)
        out.append(f'<ellipse cx="{x:.0f}" cy="{y:.0f}" rx="{r.uniform(rmin, rmax):.0f}" ry="{r.uniform(rmin, rmax) * 0.6:.0f}" '
                   f'transform="rotate({r.uniform(0, 180):.0f} {x:.0f} {y:.0f})" fill="{r.choice(colours)}"/>')
    return "".join(out)

def stripes(colour, width, gap, angle, offset=0):
    return "".join(f'<rect x="{x}" y="-200" width="{width}" height="700" fill="{colour}" transform="rotate({angle} 128 128)"/>'
                   for x in range(-300 + offset, 600, width + gap))

def pattern(skin, pid, model):
    r = rng(skin)
    firearm = model in ("glock18", "usp", "ak47", "m4a1", "awp")
    if skin == "default":
        if model == "gloves":
            return grad(pid, [(0, "#3a3d42"), (1, "#1c1e22")])[0], grad(pid, [])[1], ""
        stops = [(0, "#9aa1ab"), (0.5, "#6b727c"), (1, "#50565e")] if firearm else \
                [(0, "#f2f4f7"), (0.45, "#aeb4bd"), (0.55, "#8c939d"), (1, "#dfe3e8")]
        d, f = grad(pid, stops)
        return d, f, ""
    table = {
        "whitecamo": ("#eceee9", lambda: blobs(r, ["#b9bdb8", "#8f948f", "#d6d9d4"], 40, 8, 22)),
        "spacedust": ("#1b1035", lambda: blobs(r, ["#4b2a8a", "#2b5aa0"], 8, 20, 40) + "".join(
            f'<circle cx="{r.uniform(0, 256):.0f}" cy="{r.uniform(40, 230):.0f}" r="{r.uniform(0.8, 2.4):.1f}" fill="#ffffff"/>'
            for _ in range(120))),
        "fashion": ("#ff8cc6", lambda: stripes("#1b1b1b", 8, 12, 45) + "".join(
            f'<circle cx="{x}" cy="{y}" r="3" fill="#ffffff"/>' for x in range(0, 256, 20) for y in range(40, 240, 20))),
        "jade": ("#1f8a5c", lambda: "".join(
            f'<path d="M0,{y} C60,{y - 24} 120,{y + 30} 256,{y - 10}" stroke="#8fe3b8" stroke-width="{r.uniform(1, 4):.1f}" fill="none" opacity="0.8"/>'
            for y in range(50, 240, 14)) + blobs(r, ["#0e5c3a"], 10, 6, 16)),
        "chrome": None,
        "danger": ("#d61a14", lambda: stripes("#121212", 14, 14, 40)),
        "gold": None,
        "sauce": ("#f08a1c", lambda: blobs(r, ["#c21e0e", "#8a1206", "#ffd03a"], 30, 5, 16) + "".join(
            f'<rect x="{r.uniform(0, 256):.0f}" y="40" width="6" height="{r.uniform(40, 130):.0f}" rx="3" fill="#c21e0e"/>'
            for _ in range(14))),
        "rainbowtile": ("#222222", lambda: "".join(
            f'<rect x="{x + 1}" y="{y + 1}" width="14" height="14" fill="hsl({(x * 3 + y * 2) % 360},85%,55%)"/>'
            for x in range(0, 256, 16) for y in range(32, 240, 16))),
        "artifact": ("#8a6236", lambda: "".join(
            f'<path d="M0,{y} L16,{y - 10} L32,{y} L48,{y - 10} L64,{y} L80,{y - 10} L96,{y} L112,{y - 10} L128,{y} '
            f'L144,{y - 10} L160,{y} L176,{y - 10} L192,{y} L208,{y - 10} L224,{y} L240,{y - 10} L256,{y}" stroke="#3b2510" '
            f'stroke-width="3" fill="none"/>' for y in range(50, 240, 22)) + blobs(r, ["#2f7f6f"], 12, 4, 10)),
        "frozen": ("#bfe6fb", lambda: "".join(
            f'<g stroke="#ffffff" stroke-width="2.5" transform="translate({r.uniform(0, 256):.0f} {r.uniform(50, 220):.0f})">'
            '<path d="M-12,0 H12 M-6,-10 L6,10 M-6,10 L6,-10"/></g>' for _ in range(22)) + blobs(r, ["#86c9ee"], 10, 8, 18)),
        "hardened": ("#2b4fa8", lambda: blobs(r, ["#d9a928", "#6a3fa0", "#1a2f6e", "#5fa0e0"], 36, 8, 24)),
        "fuchsia": None,
        "crimson": ("#8e0a1e", lambda: "".join(
            f'<circle cx="150" cy="130" r="{rad}" stroke="#1a0004" stroke-width="2.5" fill="none"/>' for rad in range(12, 260, 18))
            + "".join(f'<path d="M150,130 L{150 + 300 * math.cos(a):.0f},{130 + 300 * math.sin(a):.0f}" stroke="#1a0004" stroke-width="2.5"/>'
                      for a in [i * math.pi / 7 for i in range(14)])),
        "venom": ("#141a10", lambda: "".join(
            f'<path d="M{x:.0f},40 q6,{r.uniform(20, 60):.0f} 0,{r.uniform(60, 160):.0f}" stroke="#7cf21a" stroke-width="{r.uniform(3, 7):.0f}" '
            'fill="none" stroke-linecap="round"/>' for x in [r.uniform(0, 256) for _ in range(16)]) + blobs(r, ["#4cbb0c"], 10, 4, 10)),
        "extra": ("#ffe23a", lambda: "".join(
            f'<path d="M{x},60 L{x + 14},110 L{x + 2},112 L{x + 18},170 L{x - 6},116 L{x + 6},114 Z" fill="#1d1d1d"/>'
            for x in range(0, 256, 42))),
        "silver": None,
        "elite": ("#16205a", lambda: "".join(
            f'<path d="M0,{y} H256" stroke="#e7bf4a" stroke-width="3"/>' for y in (84, 100, 124)) + "".join(
            f'<path d="M{x},60 l8,8 l-8,8 l-8,-8 Z" fill="#e7bf4a"/>' for x in range(10, 256, 32))),
        "mythic": ("#3b1260", lambda: blobs(r, ["#8a3ee0", "#c77dff", "#5b1ea0"], 18, 10, 28) + "".join(
            f'<path d="M{x:.0f},{y:.0f} l3,8 l8,3 l-8,3 l-3,8 l-3,-8 l-8,-3 l8,-3 Z" fill="#ffe6ff"/>'
            for x, y in [(r.uniform(0, 256), r.uniform(60, 200)) for _ in range(14)])),
        "bronze": None,
        "mlg": ("#63f21a", lambda: "".join(
            f'<rect x="{x}" y="{y}" width="24" height="24" fill="{c}"/>'
            for x in range(0, 256, 48) for y in range(40, 240, 48) for c in ["#ff2bd6"]) + "".join(
            f'<rect x="{x + 24}" y="{y + 24}" width="24" height="24" fill="#19e0ff"/>' for x in range(0, 256, 48) for y in range(40, 240, 48))),
        "rusty": ("#8a4a22", lambda: blobs(r, ["#c46a2a", "#5a2a10", "#d98b45"], 60, 3, 12)),
        "latex": None,
        "deepocean": ("#0a2a66", lambda: "".join(
            f'<path d="M0,{y} q16,-12 32,0 t32,0 t32,0 t32,0 t32,0 t32,0 t32,0 t32,0" stroke="#3fa0e8" stroke-width="3" fill="none"/>'
            for y in range(40, 240, 16))),
        "leather": ("#6b4426", lambda: blobs(r, ["#5a361c", "#7d5230"], 30, 6, 16) + "".join(
            f'<path d="M0,{y} H256" stroke="#e8d2a0" stroke-width="3" stroke-dasharray="8 6"/>' for y in (104, 180))),
        "tiger": ("#f5891a", lambda: "".join(
            f'<path d="M{x},30 Q{x + 26},{90 + (x % 3) * 10} {x + 6},{150} Q{x + 30},{190} {x + 14},240 L{x + 26},240 '
            f'Q{x + 44},{190} {x + 20},{150} Q{x + 40},{90} {x + 14},30 Z" fill="#15100a"/>' for x in range(-10, 256, 34))),
        "pinky": ("#ff9fc6", lambda: "".join(
            f'<path d="M{x},{y} c-6,-8 -16,-2 -10,6 l10,10 l10,-10 c6,-8 -4,-14 -10,-6 Z" fill="#ffffff"/>'
            for x in range(14, 256, 30) for y in range(50, 240, 30))),
        "quorinschoice": ("#139e99", lambda: "".join(
            f'<path d="M{x},{y} l16,16 l-16,16 l-16,-16 Z" fill="{"#0b5e5b" if (x // 32 + y // 32) % 2 else "#f4d35e"}"/>'
            for x in range(0, 272, 32) for y in range(32, 256, 32))),
        "fireball": ("#c8180a", lambda: "".join(
            f'<path d="M{x},240 C{x - 20},190 {x + 10},170 {x},{h} C{x + 30},150 {x + 34},200 {x + 24},240 Z" fill="{c}"/>'
            for x, h, c in [(xx, 60 + (xx * 7) % 70, col) for xx in range(-10, 260, 26) for col in ["#ff8c1a"]]) + "".join(
            f'<path d="M{x},240 C{x - 10},210 {x + 6},200 {x},{h} C{x + 18},190 {x + 20},220 {x + 14},240 Z" fill="#ffe14a"/>'
            for x, h in [(xx, 130 + (xx * 5) % 50) for xx in range(0, 260, 26)])),
        "colorful": ("#ffffff", lambda: "".join(
            f'<rect x="{x}" y="{y}" width="32" height="32" fill="{c}"/>'
            for i, (x, y) in enumerate((x, y) for x in range(0, 256, 32) for y in range(32, 256, 32))
            for c in [["#ff3b30", "#ffcc00", "#34c759", "#007aff", "#af52de", "#ff9500"][(i * 5 + i // 8) % 6]])),
        "bandit": ("#161616", lambda: "".join(
            f'<path d="M{x},{y} l10,10 l-10,10 l-10,-10 Z" fill="#c81e1e"/><circle cx="{x + 16}" cy="{y + 16}" r="3" fill="#f2f2f2"/>'
            for x in range(0, 256, 32) for y in range(36, 240, 32))),
    }
    gradients = {
        "chrome": [(0, "#ffffff"), (0.3, "#c9d3df"), (0.45, "#4f5b68"), (0.55, "#e9eef5"), (0.8, "#8d99a6"), (1, "#ffffff")],
        "gold": [(0, "#fff2a8"), (0.35, "#f4c430"), (0.6, "#b8860b"), (1, "#ffe27a")],
        "silver": [(0, "#f4f6f8"), (0.5, "#aab1ba"), (1, "#e2e6ea")],
        "bronze": [(0, "#e3a867"), (0.5, "#9c5a24"), (1, "#d59455")],
        "fuchsia": [(0, "#ff4fd8"), (0.6, "#c2138f"), (1, "#4a0636")],
        "latex": [(0, "#f4fbff"), (0.5, "#bfe3f7"), (1, "#e8f6ff")],
    }
    if skin in gradients:
        d, f = grad(pid, gradients[skin])
        extra = ""
        if skin == "silver":
            extra = "".join(f'<path d="M0,{y} H256" stroke="#7d8590" stroke-width="1.5"/>' for y in range(60, 240, 9))
        if skin == "bronze":
            extra = "".join(f'<path d="M{x},{y} l10,-6 l10,6 v12 l-10,6 l-10,-6 Z" fill="none" stroke="#6b3a12" stroke-width="2"/>'
                            for x in range(0, 256, 20) for y in range(50, 240, 24))
        if skin == "chrome":
            extra = '<path d="M0,90 L256,60" stroke="#ffffff" stroke-width="10" opacity="0.8"/>'
        return d, f, extra
    base, extra = table[skin]
    return "", base, extra()

# ---------------------------------------------------------------- drawing

def item_svg(name, pid):
    """Defs and body of an item picture (no <svg> wrapper)."""
    model, _, skin = name.partition("_")
    parts = MODELS[model]()
    gdef, gfill, extra = pattern(skin, pid + "g", model)
    clip = "".join(shape for part, shape in parts if part == "skin")
    defs = f'<clipPath id="{pid}c">{clip}</clipPath>{gdef}'
    body = []
    for part, shape in parts:
        if part == "skin":
            continue
        style = {"grip": 'fill="#4a3a2e" stroke="#0c0c0c" stroke-width="3"',
                 "steel": 'fill="#b8bec6" stroke="#3a3f45"',
                 "dark": 'fill="#4a4f57" stroke="#16181b" stroke-width="2"',
                 "hole": 'fill="#101010"',
                 "cuff": 'fill="#26282c" stroke="#0c0c0c" stroke-width="3"',
                 "line": 'stroke="#000000" stroke-opacity="0.35"'}[part]
        body.append((part, f'<g {style}>{shape}</g>'))
    skinned = (f'<g clip-path="url(#{pid}c)"><rect x="0" y="0" width="256" height="256" fill="{gfill}"/>{extra}</g>'
               f'<g fill="none" stroke="#0c0c0c" stroke-width="3">{clip}</g>')
    # Grips and guards under the skinned parts, holes and lines over them.
    under = "".join(s for p, s in body if p in ("grip", "steel", "dark", "cuff"))
    over = "".join(s for p, s in body if p in ("hole", "line"))
    shadow = f'<g transform="translate(4 6)" fill="#000000" opacity="0.35">{clip}</g>'
    place = PLACEMENT.get(model, "")
    return defs, f'<g transform="{place}">' + shadow + under + skinned + over + '</g>'

# Knives lie along the diagonal, firearms a little larger than drawn.
PLACEMENT = {"knife": "rotate(-35 128 128) translate(-19 -19) scale(1.15)",
             "bayonet": "rotate(-35 128 128) translate(-19 -19) scale(1.15)",
             "butterfly": "rotate(-35 128 128) translate(-19 -19) scale(1.15)",
             "karambit": "translate(-20 -30) scale(1.2)",
             "glock18": "translate(0 4)", "usp": "translate(0 4)"}

def points_svg(bp, pid):
    coins = "".join(f'<ellipse cx="128" cy="{190 - 16 * i}" rx="70" ry="22" fill="url(#{pid}g)" stroke="#7a5200" stroke-width="4"/>'
                    for i in range(min(6, 2 + bp // 10)))
    d, _ = grad(pid + "g", [(0, "#fff3a0"), (0.5, "#f2b705"), (1, "#c98a00")])
    top = 190 - 16 * (min(6, 2 + bp // 10) - 1)
    return d, (coins + f'<text x="128" y="{top + 12}" font-family="DejaVu Sans" font-weight="bold" font-size="34" '
               f'text-anchor="middle" fill="#5a3a00">BP</text>'
               f'<text x="128" y="62" font-family="DejaVu Sans" font-weight="bold" font-size="52" text-anchor="middle" '
               f'fill="#ffffff" stroke="#000000" stroke-width="3" paint-order="stroke">+{bp}</text>')

CASES = {"knife": ("#2d6cdf", "knife_default"), "elite": ("#c2182b", "karambit_default"),
         "gloves": ("#239b56", "gloves_default"), "firearms": ("#e07b12", "ak47_default")}

def case_svg(kind, pid):
    colour, emblem = CASES[kind]
    d, body = item_svg(emblem, pid + "e")
    crate = (f'<path d="M28,88 L128,48 L228,88 L228,206 L128,246 L28,206 Z" fill="{colour}" stroke="#101010" stroke-width="5"/>'
             f'<path d="M28,88 L128,128 L228,88" fill="none" stroke="#101010" stroke-width="5"/>'
             f'<path d="M128,128 V246" stroke="#101010" stroke-width="5"/>'
             f'<path d="M28,88 L128,128 L128,246 L28,206 Z" fill="#000000" opacity="0.25"/>'
             f'<path d="M60,75 L160,115 M96,61 L196,101" stroke="#f2c14e" stroke-width="10"/>')
    return d, crate + f'<g transform="translate(118 116) scale(0.42)">{body}</g>' + \
        f'<g transform="translate(34 130) scale(0.36)"><text x="128" y="90" font-family="DejaVu Sans" font-weight="bold" ' \
        f'font-size="70" text-anchor="middle" fill="#ffffff">{kind[0].upper()}</text></g>'

WHEEL = [("FREE", "SPIN"), ("100", "BP"), ("1", "knife"), ("1", "gloves"), ("250", "BP"),
         ("2", "knife"), ("2", "gloves"), ("500", "BP"), ("3", "knife"), ("3", "gloves")]

def wheel_svg(pid):
    out = ['<circle cx="128" cy="128" r="127" fill="#101010"/>']
    # By prize: free spin purple, BP orange, knife cases blue, gloves cases green (light and dark in turn).
    colours = ["#8e44ad", "#e07b12", "#1f4fa8", "#1d7a44", "#c0620a", "#3a7be8", "#27ae60", "#e07b12", "#1f4fa8", "#1d7a44"]
    for i, (top, bottom) in enumerate(WHEEL):
        a0, a1 = math.radians(36 * i + 0.5), math.radians(36 * i + 35.5)
        p = lambda a, rr: (128 + rr * math.sin(a), 128 - rr * math.cos(a))
        (x0, y0), (x1, y1) = p(a0, 122), p(a1, 122)
        out.append(f'<path d="M128,128 L{x0:.1f},{y0:.1f} A122,122 0 0 1 {x1:.1f},{y1:.1f} Z" fill="{colours[i]}" stroke="#101010" stroke-width="1.5"/>')
        mid = 36 * i + 18
        # The amount near the rim, what it is of nearer the hub.
        if bottom == "BP":
            icon = ('<ellipse cx="0" cy="-62" rx="15" ry="6" fill="#f2b705" stroke="#7a5200" stroke-width="1.5"/>'
                    '<ellipse cx="0" cy="-68" rx="15" ry="6" fill="#f2b705" stroke="#7a5200" stroke-width="1.5"/>')
        elif bottom == "SPIN":
            icon = '<path d="M-10,-56 A10,10 0 1 1 10,-62" fill="none" stroke="#ffffff" stroke-width="4"/>'
        else:
            crate = "#2d6cdf" if bottom == "knife" else "#239b56"
            icon = (f'<path d="M-13,-70 L0,-76 L13,-70 V-56 L0,-50 L-13,-56 Z" fill="{crate}" stroke="#ffffff" stroke-width="2"/>'
                    f'<text x="0" y="-58" font-family="DejaVu Sans" font-weight="bold" font-size="10" text-anchor="middle" '
                    f'fill="#ffffff">{bottom[0].upper()}</text>')
        out.append(f'<g transform="rotate({mid} 128 128) translate(128 128)">'
                   f'<text x="0" y="-90" font-family="DejaVu Sans" font-weight="bold" font-size="{17 if top == "FREE" else 22}" '
                   f'text-anchor="middle" fill="#ffffff" stroke="#000000" stroke-width="2" paint-order="stroke">{top}</text>'
                   f'{icon}</g>')
    out.append('<circle cx="128" cy="128" r="22" fill="#f2c14e" stroke="#101010" stroke-width="4"/>')
    return "", "".join(out)

def rank_svg(index, pid):
    group = ["#b87333", "#c0c5cc", "#f2c14e", "#6fd6f2"][index // 6]
    dark = ["#5a3410", "#5c6269", "#8a6508", "#1b6f8a"][index // 6]
    chevrons = "".join(f'<path d="M84,{170 - 14 * c} L128,{148 - 14 * c} L172,{170 - 14 * c}" stroke="{dark}" stroke-width="8" fill="none"/>'
                       for c in range(index % 6 + 1))
    return "", (f'<path d="M128,14 L226,50 V128 Q226,204 128,244 Q30,204 30,128 V50 Z" fill="{group}" stroke="#101010" stroke-width="6"/>'
                f'<path d="M128,30 L210,60 V128 Q210,192 128,226 Q46,192 46,128 V60 Z" fill="none" stroke="{dark}" stroke-width="3"/>'
                + chevrons + f'<text x="128" y="104" font-family="DejaVu Sans" font-weight="bold" font-size="60" text-anchor="middle" '
                f'fill="#101010">{index + 1}</text>')

def simple(body):
    return lambda pid: ("", body)

EXTRAS = {
    "wheel_pointer": simple('<path d="M40,20 H216 L128,236 Z" fill="#f2c14e" stroke="#101010" stroke-width="12"/>'),
    "prize_bp": lambda pid: points_svg(100, pid),
    "prize_freespin": simple('<circle cx="128" cy="128" r="100" fill="#2d6cdf" stroke="#101010" stroke-width="6"/>'
                             '<path d="M128,58 A70,70 0 1 1 60,140" fill="none" stroke="#ffffff" stroke-width="18"/>'
                             '<path d="M128,30 L164,60 L128,88 Z" fill="#ffffff"/>'
                             '<text x="128" y="142" font-family="DejaVu Sans" font-weight="bold" font-size="40" '
                             'text-anchor="middle" fill="#ffffff">FREE</text>'),
    "joystick": simple('<circle cx="128" cy="128" r="120" fill="#ffffff" fill-opacity="0.12" stroke="#ffffff" stroke-opacity="0.7" stroke-width="6"/>'
                       '<path d="M128,22 L140,40 H116 Z M128,234 L140,216 H116 Z M22,128 L40,116 V140 Z M234,128 L216,116 V140 Z" fill="#ffffff" fill-opacity="0.7"/>'
                       '<circle cx="128" cy="128" r="50" fill="#ffffff" fill-opacity="0.45" stroke="#ffffff" stroke-width="4"/>'),
}

# ---------------------------------------------------------------- catalogue

WEAPONS = ["knife_default", "knife_whitecamo", "knife_spacedust", "knife_fashion", "knife_jade", "knife_chrome",
           "knife_danger", "knife_gold", "knife_sauce", "knife_rainbowtile", "knife_artifact",
           "bayonet_default", "bayonet_frozen", "bayonet_hardened", "butterfly_default", "butterfly_fuchsia",
           "butterfly_crimson", "karambit_default", "karambit_venom", "karambit_extra",
           "glock18_default", "glock18_silver", "usp_default", "usp_elite", "ak47_default", "ak47_mythic",
           "m4a1_default", "m4a1_bronze", "awp_default", "awp_mlg"]
GLOVES = ["gloves_default", "gloves_rusty", "gloves_latex", "gloves_deepocean", "gloves_leather", "gloves_tiger",
          "gloves_pinky", "gloves_quorinschoice", "gloves_fireball", "gloves_colorful", "gloves_bandit"]
POINTS = [5, 10, 20, 35, 50]

def pictures():
    """(name, maker(pid) -> (defs, body)) for every picture."""
    out = [(n, (lambda n: lambda pid: item_svg(n, pid))(n)) for n in WEAPONS + GLOVES]
    out += [(f"points{bp}", (lambda bp: lambda pid: points_svg(bp, pid))(bp)) for bp in POINTS]
    out += [(f"case_{k}", (lambda k: lambda pid: case_svg(k, pid))(k)) for k in CASES]
    out += [("wheel", wheel_svg)]
    out += [(f"rank_{i:02d}", (lambda i: lambda pid: rank_svg(i, pid))(i)) for i in range(24)]
    out += list(EXTRAS.items())
    return out

def wrap(defs, body, w=SIZE, h=SIZE):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
            f'<defs>{defs}</defs>{body}</svg>\n')

def title(name):
    if name.startswith("points"):
        return name[6:] + " BP"
    if name.startswith("case_"):
        return name[5:] + " case"
    return name

def contact_sheet(names, makers=None, heading="airstrafe item pictures", cols=10, cell=200, cell_h=None, picture=(SIZE, SIZE)):
    cell_h = cell_h or cell
    caption = 28
    rows = (len(names) + cols - 1) // cols
    w, h = cols * cell, rows * (cell_h + caption) + 60
    parts, defs = [f'<rect width="{w}" height="{h}" fill="#15161a"/>',
                   f'<text x="{w // 2}" y="40" font-family="DejaVu Sans" font-weight="bold" font-size="30" text-anchor="middle" '
                   f'fill="#ffffff">{heading} ({len(names)})</text>'], []
    makers = makers or dict(pictures())
    for i, name in enumerate(names):
        x, y = (i % cols) * cell, 60 + (i // cols) * (cell_h + caption)
        d, body = makers[name](f"s{i}")
        defs.append(d)
        parts.append(f'<rect x="{x + 6}" y="{y + 6}" width="{cell - 12}" height="{cell_h - 12}" rx="10" fill="#2a2c33"/>'
                     f'<g transform="translate({x + 10} {y + 10}) scale({(cell - 20) / picture[0]})">{body}</g>'
                     f'<text x="{x + cell // 2}" y="{y + cell_h + 18}" font-family="DejaVu Sans" font-size="15" text-anchor="middle" '
                     f'fill="#dddddd">{title(name)}</text>')
    return wrap("".join(defs), "".join(parts), w, h)

# ------------------------------------------------------------------- maps
# A map's picture is its course drawn from its own map file: every box seen
# from the side and above, start at the left, coloured as the game colours it
# (ground grey, "Deadly" red, "Finish" green, "SurfPlanka" orange), with
# the map's name along the bottom.

MAPS = os.path.join(HERE, "..", "maps", "data")
MAP_W, MAP_H = 384, 216
TAG_COLOURS = {"": (158, 158, 153), "Deadly": (217, 41, 31), "Finish": (51, 204, 77), "SurfPlanka": (242, 153, 38),
               "Teleport": (140, 77, 230)}

def rotate(v, degrees):
    """Euler degrees (x, y, z) applied z, then x, then y, as the engine does."""
    x, y, z = v
    rx, ry, rz = (math.radians(a) for a in degrees)
    x, y = x * math.cos(rz) - y * math.sin(rz), x * math.sin(rz) + y * math.cos(rz)
    y, z = y * math.cos(rx) - z * math.sin(rx), y * math.sin(rx) + z * math.cos(rx)
    x, z = x * math.cos(ry) + z * math.sin(ry), -x * math.sin(ry) + z * math.cos(ry)
    return x, y, z

def map_svg(scene, pid):
    import json
    with open(os.path.join(MAPS, scene + ".json")) as f:
        data = json.load(f)
    # Seen from the side and above, the start at the left and the far end
    # of the course at the right.
    solid = [b["center"] for b in data["colliders"] if b.get("tag") != "Deadly"]
    far = max(solid, key=lambda c: (c[0] - solid[0][0]) ** 2 + (c[2] - solid[0][2]) ** 2)
    heading = math.atan2(far[2] - solid[0][2], far[0] - solid[0][0])
    faces = []
    for box in data["colliders"]:
        cx, cy, cz = box["center"]
        hx, hy, hz = (s / 2 for s in box["size"])
        rot = box.get("rotation", [0, 0, 0])
        corner = lambda sx, sy, sz: [a + b for a, b in zip((cx, cy, cz), rotate((sx * hx, sy * hy, sz * hz), rot))]
        colour = TAG_COLOURS.get(box.get("tag", ""), TAG_COLOURS[""])
        top = [corner(-1, 1, -1), corner(1, 1, -1), corner(1, 1, 1), corner(-1, 1, 1)]
        front = [corner(-1, -1, -1), corner(1, -1, -1), corner(1, 1, -1), corner(-1, 1, -1)]
        side = [corner(-1, -1, -1), corner(-1, -1, 1), corner(-1, 1, 1), corner(-1, 1, -1)]
        side2 = [corner(1, -1, -1), corner(1, -1, 1), corner(1, 1, 1), corner(1, 1, -1)]
        for quad, shade in ((front, 0.6), (side, 0.75), (side2, 0.75), (top, 1.0)):
            faces.append((quad, tuple(int(c * shade) for c in colour), box.get("tag") == "Deadly"))
    def view(p):
        x, y, z = p
        c, sn = math.cos(-heading), math.sin(-heading)
        x, z = x * c - z * sn, x * sn + z * c  # the course now runs along +x
        return x, z * 0.55 - y * 0.85, z
    projected = [([view(p) for p in quad], c) for quad, c, _ in faces]
    # Framed on the course; the deadly floor round it runs off the edges.
    course = [([view(p) for p in quad], c) for quad, c, deadly in faces if not deadly] or projected
    us = [u for quad, _ in course for u, _, _ in quad]
    vs = [v for quad, _ in course for _, v, _ in quad]
    span = max(max(us) - min(us), 1e-3), max(max(vs) - min(vs), 1e-3)
    scale = min((MAP_W - 24) / span[0], (MAP_H - 48) / span[1])
    ox = (MAP_W - span[0] * scale) / 2 - min(us) * scale
    oy = 8 + (MAP_H - 48 - span[1] * scale) / 2 - min(vs) * scale
    projected.sort(key=lambda f: sum(d for _, _, d in f[0]) / 4)
    d, fill = grad(pid + "sky", [(0, "#8fb8e0"), (1, "#e4eef7")])
    out = [f'<rect width="{MAP_W}" height="{MAP_H}" fill="{fill}"/>']
    for quad, (r, g, b) in projected:
        pts = " ".join(f"{u * scale + ox:.1f},{v * scale + oy:.1f}" for u, v, _ in quad)
        out.append(f'<polygon points="{pts}" fill="rgb({r},{g},{b})" stroke="rgb({r // 2},{g // 2},{b // 2})" stroke-width="0.6"/>')
    out.append(f'<rect y="{MAP_H - 36}" width="{MAP_W}" height="36" fill="#000000" opacity="0.6"/>'
               f'<text x="{MAP_W // 2}" y="{MAP_H - 11}" font-family="DejaVu Sans" font-weight="bold" font-size="22" '
               f'text-anchor="middle" fill="#ffffff">{scene}</text>')
    clip = f'<clipPath id="{pid}frame"><rect width="{MAP_W}" height="{MAP_H}"/></clipPath>'
    return d + clip, f'<g clip-path="url(#{pid}frame)">' + "".join(out) + "</g>"

def map_scenes():
    return sorted(f[:-5] for f in os.listdir(MAPS) if f.endswith(".json"))

def main():
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        if old.endswith(".svg"):
            os.remove(os.path.join(OUT, old))
    made = pictures()
    for name, maker in made:
        defs, body = maker("p")
        with open(os.path.join(OUT, name + ".svg"), "w") as f:
            f.write(wrap(defs, body))
    for scene in map_scenes():
        defs, body = map_svg(scene, "p")
        with open(os.path.join(OUT, "map_" + scene + ".svg"), "w") as f:
            f.write(wrap(defs, body, MAP_W, MAP_H))
    items = WEAPONS + GLOVES + [f"points{bp}" for bp in POINTS] + [f"case_{k}" for k in CASES]
    with open(os.path.join(HERE, "contact_sheet.svg"), "w") as f:
        f.write(contact_sheet(items))
    scenes = map_scenes()
    map_makers = {s: (lambda s: lambda pid: map_svg(s, pid))(s) for s in scenes}
    with open(os.path.join(HERE, "map_sheet.svg"), "w") as f:
        f.write(contact_sheet(scenes, map_makers, "airstrafe map pictures", cols=6, cell=300,
                              cell_h=20 + (300 - 20) * MAP_H // MAP_W, picture=(MAP_W, MAP_H)))
    print(f"{len(made)} pictures and {len(map_scenes())} map pictures in {OUT}")

if __name__ == "__main__":
    main()
