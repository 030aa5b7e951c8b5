// The solo modes `airstrafe play` offers and the menu handler each one goes
// through, so a run started from the command line sets exactly the flags a
// menu button would.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app {

enum class PlayMode { Classic, Speedrun, Surf };

// "classic" | "speedrun" | "surf"; nullopt for anything else.
std::optional<PlayMode> parsePlayMode(std::string_view text);
const char* playModeName(PlayMode mode);

}  // namespace app
