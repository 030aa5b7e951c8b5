/*
 * Turns a role's command-line word into an OnlineRole and back, and writes the chosen role into
 * Globals for the scenes to read. Parsing matches the lower-case words exactly and gives nullopt
 * for other text.
 */
#include "app/headless/OnlineRole.h"

#include "core/Globals.h"
#include "multiplayer/RoomScreens.h"
#include "platform/rooms/RoomClient.h"

namespace headless {

std::optional<OnlineRole> parseOnlineRole(std::string_view text) {
    if (text == "race") return OnlineRole::Race;
    if (text == "host") return OnlineRole::Host;
    if (text == "viewer") return OnlineRole::Viewer;
    return std::nullopt;
}

const char* onlineRoleName(OnlineRole role) {
    switch (role) {
        case OnlineRole::Race: return "race";
        case OnlineRole::Host: return "host";
        case OnlineRole::Viewer: return "viewer";
    }
    return "race";
}

void enterRole(const OnlineOptions& o, const std::string& map) {
    // Classic rules in every role, as the classic race and host buttons set them.
    Globals::isOffline = false;
    Globals::isSpeedrun = false;
    Globals::isSurfMode = false;
    Globals::isRace = o.role == OnlineRole::Race;
    // A racer gets this flag too, since the test is for not being a viewer.
    Globals::isMP_SpectatorHost = o.role != OnlineRole::Viewer;
    Globals::isMP_SpectatorView = o.role == OnlineRole::Viewer;
    Globals::inGame = false;
    if (o.role == OnlineRole::Race) multiplayer::createRace(o.room, o.password, map, 0);
    // An empty option leaves the nickname already in Globals untouched.
    if (!o.nickname.empty()) Globals::nickname = o.nickname;
    rooms::client().setOfflineMode(false);
}

}  // namespace headless
