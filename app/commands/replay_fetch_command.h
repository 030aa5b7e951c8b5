// airstrafe replay fetch: downloads the proven replay of a board entry.
#pragma once

#include <CLI/CLI.hpp>

// Adds `fetch` under the `replay` command.
void addFetchCommand(CLI::App& replay, int& exitCode);
