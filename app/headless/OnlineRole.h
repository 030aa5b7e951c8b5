// The online roles `airstrafe play --headless` can take in the configured
// room service: a racer in a race room, a host in the map's spectator room,
// or a viewer there watching a host. enterRole sets the flags the room
// screens and the menu's mode handlers would before the map scene starts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace headless {

enum class OnlineRole { Race, Host, Viewer };

struct OnlineOptions {
    OnlineRole role = OnlineRole::Race;
    std::string room = "bots";  // race title (the room is "test_" + title)
    std::string password;
    std::string nickname;  // empty: the signed-in name
};

std::optional<OnlineRole> parseOnlineRole(std::string_view text);
const char* onlineRoleName(OnlineRole role);

// Call after the session has loaded the map (the scene starts on the next
// frame) and before that frame runs.
void enterRole(const OnlineOptions& options, const std::string& map);

}  // namespace headless
