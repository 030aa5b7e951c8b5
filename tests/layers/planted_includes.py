#!/usr/bin/env python3
"""scripts/check-includes against small trees in a temporary folder, with
the repository's own layer table: a tree of allowed includes passes, and
each planted include that crosses the table fails with its file:line.

    planted_includes.py CHECK TABLE
"""

import os
import subprocess
import sys
import tempfile

# Includes the table allows: each must pass, all together.
ALLOWED = {
    "platform/engine/Engine.h": [],
    "platform/ui/Rect.h": ['#include "platform/engine/Engine.h"'],
    "core/Globals.h": ['#include "platform/engine/Engine.h"', '#include "platform/rooms/RoomClient.h"'],
    "core/Planted.cpp": ['#include "Globals.h"', "#include <vector>", '#include "nlohmann/json.hpp"'],
    "scenes/MapData.h": ['#include "core/Globals.h"'],
    "run/BHopController.cpp": ['#include "scenes/MapData.h"', '#include "multiplayer/RoomModel.h"',
                               '#include "run/replay/ReplayCodec.h"'],
    "run/replay/ReplayCodec.cpp": ['#include "run/replay/ReplayCodec.h"', '#include "run/replay/Replay.h"',
                                   '#include "platform/ui/Rect.h"'],
    "server/games/Board.cpp": ['#include "core/Settings.h"', '#include "run/replay/ReplayCodec.h"',
                               '#include "remote/ConfigParser.h"', '#include "platform/rooms/Protocol.h"',
                               '#include "maps/bundle/MapBundle.h"', '#include "server/Storage.h"'],
    "frontend/screens/MenuScene.cpp": ['#include "frontend/menuManager.h"', '#include "run/gameManager.h"'],
    "app/LocalBackend.cpp": ['#include "server/EmbeddedServer.h"', '#include "frontend/screens/MenuScene.h"'],
    "bench/replay_bench.cpp": ['#include "tests/common/TempDir.h"', '#include "app/ClientSession.h"'],
}

# (what it shows, planted file, its lines, the fault the check must print)
PLANTED = [
    ("an upward include", "core/Planted.h",
     ["#pragma once", '#include "frontend/menuManager.h"'],
     'core/Planted.h:2: includes "frontend/menuManager.h" (frontend, layer 11): core (layer 5)'),
    ("a screen left in the map path", "scenes/MenuScene.cpp",
     ['#include "scenes/MapData.h"', '#include "frontend/screens/MenuWidgets.h"'],
     'scenes/MenuScene.cpp:2: includes "frontend/screens/MenuWidgets.h"'),
    ("a sideways include within one layer", "economy/Planted.cpp",
     ['#include "multiplayer/RoomModel.h"'],
     'economy/Planted.cpp:1: includes "multiplayer/RoomModel.h" (multiplayer, layer 8): economy (layer 8)'),
    ("game code reaching the server", "remote/ClientSecrets.cpp",
     ['#include "remote/ClientSecrets.h"', '#include "server/CloudSaveModule.h"'],
     'remote/ClientSecrets.cpp:2: includes "server/CloudSaveModule.h" (server, layer 13)'),
    ("the server reaching a client library", "server/Planted.cpp",
     ['#include "platform/services/Services.h"'],
     'server/Planted.cpp:1: includes "platform/services/Services.h" (platform/services, layer 3)'),
    ("a format file including its own folder", "run/replay/ReplayFrames.cpp",
     ['#include "run/replay/Replay.h"', '#include "run/BHopController.h"'],
     'run/replay/ReplayFrames.cpp:2: includes "run/BHopController.h" (run, layer 9)'),
    ("a folder the table does not know", "newarea/Thing.cpp",
     ['#include "core/Globals.h"'],
     "newarea/Thing.cpp:1: the file is in no row of the layer table"),
]


def write_tree(root, files):
    for path, lines in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write("\n".join(lines) + "\n")


def run(check, root, table):
    return subprocess.run([sys.executable, check, "--root", root, "--table", table],
                          capture_output=True, text=True)


def main():
    check, table = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as base:
        allowed = os.path.join(base, "allowed")
        write_tree(allowed, ALLOWED)
        # A build folder is never read.
        write_tree(allowed, {"build/default/gen/Bad.cpp": ['#include "app/ClientSession.h"']})
        result = run(check, allowed, table)
        if result.returncode != 0:
            failures.append(f"allowed includes: exit {result.returncode}\n{result.stdout}{result.stderr}")

        for i, (what, path, lines, fault) in enumerate(PLANTED):
            root = os.path.join(base, f"planted{i}")
            write_tree(root, ALLOWED)
            write_tree(root, {path: lines})
            result = run(check, root, table)
            faults = result.stdout.splitlines()
            if result.returncode != 1 or len(faults) != 1 or not faults[0].startswith(fault):
                failures.append(f"{what}: exit {result.returncode}, wanted 1 and one line starting\n  {fault}\n"
                                f"got:\n{result.stdout}{result.stderr}")

        no_table = os.path.join(base, "no-table.md")
        write_tree(base, {"no-table.md": ["# no layer table here"]})
        result = run(check, allowed, no_table)
        if result.returncode != 2 or "no table" not in result.stderr:
            failures.append(f"a file without the table: exit {result.returncode}, wanted 2\n{result.stderr}")

    for failure in failures:
        print("FAIL " + failure)
    print(f"{len(PLANTED) + 2 - len(failures)} of {len(PLANTED) + 2} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
