#!/usr/bin/env python3
"""Writes configs.bcf, the default remote configuration shipped with the game.

Columns 0-49 are the classic runs of the maps at build positions 3-52
(column = position - 3), columns 50-99 their speedruns (position + 47).
Edit the tables below and run this script; the server embeds the result.
"""
from pathlib import Path

MAPS = 50

# Minimum valid time per map, whole seconds: a run faster than this does not
# count. Placeholder values until each course is timed.
CLASSIC_MIN_TIME = [6 + (i * 7) % 11 for i in range(MAPS)]
# Speed survives landings in a speedrun, so courses go faster.
SPEEDRUN_MIN_TIME = [max(3, t - 2) for t in CLASSIC_MIN_TIME]

# BP paid for a valid finish: later maps pay more.
CLASSIC_BP = [10 + 5 * (i // 5) for i in range(MAPS)]
SPEEDRUN_BP = [bp + 10 for bp in CLASSIC_BP]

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
    lines.append("//parametrs")
    lines += [f"{name}:{value}" for name, value in PARAMETERS]
    # No final LF: after the marker every line, an empty one too, is a key.
    text = "\n".join(lines)
    Path(__file__).with_name("configs.bcf").write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
