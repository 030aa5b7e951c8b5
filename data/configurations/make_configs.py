#!/usr/bin/env python3
"""Writes configs.bcf, the default remote configuration shipped with the game.

Columns 0-49 are the classic runs of the maps at build positions 3-52
(column = position - 3), columns 50-99 their speedruns (position + 47).
Columns 100-103 are the classic runs of the downloadable maps at build
positions 53-56, columns 104-107 their speedruns.
Edit the tables below and run this script; the server embeds the result.
"""
import math
from pathlib import Path

MAPS = 50

# Maps at build positions 3-52, in build order (core/MapCatalogue.cpp).
BUILD_ORDER = ["bhop_training", "bhop_first", "bkz_noob", "bhop_easyaztec", "bhop_blocks", "fu_plainhop", "bhop_colorhop", "bhop_sand", "bhop_desert", "bhop_poolday", "bhop_cave", "bhop_india", "bhop_iceberg", "cg_coldbhop", "jro_snowcrate", "tundra_bhop", "bhop_gamebox", "bhop_csr", "bkz_bhopaztec", "bhkz_bronzebhop", "bkz_goldbhop", "bhop_platinum", "bhop_walls", "bhop_turm", "bhop_fabrit", "bhop_brk", "kzbr_cartoonbhop", "tharvik_bhoptoon", "tharvik_bhopriver", "bhop_terrainhop", "bhop_flyblocks", "bhop_continuous", "bhop_avantura", "bhop_pedreiro", "bhop_varnok", "bhop_marevtil", "cnd_flasherhop", "mtd_mazebhop", "py_bunnz", "infrahealth_bhop", "bkz_nightlife", "bkz_volcanobhop", "bhop_darkstars", "bhop_bloody", "bhop_aeonflux", "kzarg_longbhop", "shtkz_bhoprun", "kzm_fatalisbhop", "kzeed_prohop", "bhop_max"]

# The downloadable maps at build positions 53-56 (core/MapCatalogue.cpp).
DOWNLOADABLE = ["bhop_adventure", "bhop_eazy", "bhop_trainingfun", "kzarg_grassland"]

# Minimum valid time per map, whole seconds: a run must take longer than this
# to count. Set from the bot's times (bot_times.txt, made by
# bench/play/time_all_maps.sh): the minimum sits at 65 % of what the bot
# takes, below what a good run achieves, and never below the course length
# over a generous top speed, which no run can beat.
GOOD_RUN_SHARE = 0.65
TOP_SPEED = {"classic": 12.0, "speedrun": 20.0}  # units/s, above anything reachable
# Where the bot does not finish, its time is estimated from the length at
# the bot's usual pace on the other courses.
BOT_PACE = {"classic": 6.0, "speedrun": 6.5}  # units/s


def read_bot_times():
    table = {}
    for line in Path(__file__).with_name("bot_times.txt").read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        name, mode, finished, time, _deaths, _restarts, length = line.split()
        table[(name, mode)] = (float(time) if finished == "yes" else None, float(length))
    return table


def min_time(table, name, mode):
    time, length = table[(name, mode)]
    if time is None:
        time = length / BOT_PACE[mode]
    impossible = length / TOP_SPEED[mode]
    return max(math.ceil(impossible), math.floor(GOOD_RUN_SHARE * time))


BOT_TIMES = read_bot_times()
CLASSIC_MIN_TIME = [min_time(BOT_TIMES, name, "classic") for name in BUILD_ORDER]
SPEEDRUN_MIN_TIME = [min_time(BOT_TIMES, name, "speedrun") for name in BUILD_ORDER]

# BP paid for a valid finish: later maps pay more.
CLASSIC_BP = [10 + 5 * (i // 5) for i in range(MAPS)]
SPEEDRUN_BP = [bp + 10 for bp in CLASSIC_BP]

# The downloadable maps pay like the middle of the sequence.
DOWNLOADABLE_CLASSIC = [(min_time(BOT_TIMES, name, "classic"), 30) for name in DOWNLOADABLE]
DOWNLOADABLE_SPEEDRUN = [(min_time(BOT_TIMES, name, "speedrun"), 40) for name in DOWNLOADABLE]

PARAMETERS = [
    ("JoySens", "1"),       # joystick turning gain factor
    ("Versions", "1"),      # latest released version number
    ("TitleConstraints", "admin&moderator&fuck&shit"),  # forbidden room-title fragments
]


def main() -> None:
    lines = ["Min time:Bunny Points"]
    lines.append("// classic runs: columns 0-49, build positions 3-52")
    lines += [f"{t}:{bp}" for t, bp in zip(CLASSIC_MIN_TIME, CLASSIC_BP)]
    lines.append("// speedruns: columns 50-99, build positions 3-52")
    lines += [f"{t}:{bp}" for t, bp in zip(SPEEDRUN_MIN_TIME, SPEEDRUN_BP)]
    lines.append("// downloadable maps, classic runs: columns 100-103, build positions 53-56")
    lines += [f"{t}:{bp}" for t, bp in DOWNLOADABLE_CLASSIC]
    lines.append("// downloadable maps, speedruns: columns 104-107, build positions 53-56")
    lines += [f"{t}:{bp}" for t, bp in DOWNLOADABLE_SPEEDRUN]
    lines.append("//parametrs")
    lines += [f"{name}:{value}" for name, value in PARAMETERS]
    # No final LF: after the marker every line, an empty one too, is a key.
    text = "\n".join(lines)
    Path(__file__).with_name("configs.bcf").write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
