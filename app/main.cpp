// airstrafe: the game client and its tools. With no sub-command it starts
// the game in a window (app/GameWindow.h); every sub-command registers
// itself (app/CommandRegistry.h); main only parses and dispatches.
#include "app/CommandRegistry.h"
#include "app/GameWindow.h"
#include "app/RenderLook.h"

#include <algorithm>
#include <iostream>

namespace app {
std::vector<CommandEntry>& commandRegistry() {
    static std::vector<CommandEntry> entries;
    return entries;
}
}  // namespace app

int main(int argc, char** argv) {
    app::installRenderLook();  // before any command opens a window
    CLI::App cli{"airstrafe: a first-person bunny-hop game and its tools.\n"
                 "Without a command it starts the game in a window: sign-in, the menu, every map.",
                 "airstrafe"};
    cli.require_subcommand(0, 1);
    cli.set_version_flag("--version", "airstrafe 0.1.0");
    app::GameOptions game;
    app::addGameOptions(cli, game);

    int exitCode = 0;
    auto& entries = app::commandRegistry();
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    for (auto& entry : entries) entry.setup(cli, exitCode);

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end with 0; every usage error with 2.
        return cli.exit(e) == 0 ? 0 : 2;
    }
    if (cli.get_subcommands().empty()) return app::runGame(game);
    return exitCode;
}
