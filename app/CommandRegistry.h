// The `airstrafe` program is one CLI11 app with a sub-command per job
// (play, sim, prefs, config, maps, ...). Each command lives in its own file
// under app/commands/ and registers itself here with a static registrar,
// so adding a command never touches main.cpp.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace app {

// Adds the sub-command to `parent`. The returned callback (set with
// sub->callback or captured state) runs when the command is chosen; the
// command reports its exit code through `exitCode`.
using CommandSetup = std::function<void(CLI::App& parent, int& exitCode)>;

struct CommandEntry {
    std::string name;
    CommandSetup setup;
};

std::vector<CommandEntry>& commandRegistry();

struct CommandRegistrar {
    CommandRegistrar(std::string name, CommandSetup setup) {
        commandRegistry().push_back({std::move(name), std::move(setup)});
    }
};

}  // namespace app
