// `airstrafe` with no sub-command: the whole game in a window, from the
// launch scene through sign-in to the menu and into any map. The built-in
// backend serves everything when no server is configured.
//
// --page opens a menu page at once (skipping launch and sign-in), for
// screenshots of the menu's pages and for players who want straight in;
// --join goes on from the menu into an online room.
#pragma once

#include "app/OnlineJoin.h"
#include "platform/render/RunWindow.h"

#include <CLI/CLI.hpp>

#include <string>

namespace app {

struct GameOptions {
    render::WindowOptions window;
    int afterFrames = 0;
    std::string store;
    std::string page;  // empty: start at the launch scene
    JoinOptions join;  // role empty: no online room at start
};

// The menu pages --page knows, in the order --help lists them.
const std::vector<std::string>& menuPageNames();

// Adds the game's own options to the program's top-level command.
void addGameOptions(CLI::App& cli, GameOptions& options);
// Runs the game; the exit code of render::runWindow, or 1/2 for a session
// that cannot start or bad options.
int runGame(const GameOptions& options);

}  // namespace app
