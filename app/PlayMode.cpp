/*
 * Converts between solo modes and their lower-case names; parsing is exact, so "Classic" gives
 * nullopt.
 */
#include "app/PlayMode.h"

namespace app {

std::optional<PlayMode> parsePlayMode(std::string_view text) {
    if (text == "classic") return PlayMode::Classic;
    if (text == "speedrun") return PlayMode::Speedrun;
    if (text == "surf") return PlayMode::Surf;
    return std::nullopt;
}

const char* playModeName(PlayMode mode) {
    switch (mode) {
        case PlayMode::Classic: return "classic";
        case PlayMode::Speedrun: return "speedrun";
        case PlayMode::Surf: return "surf";
    }
    // Reached only by a value outside the enumerators.
    return "classic";
}

}  // namespace app
