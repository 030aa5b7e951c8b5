#include "server/rooms/GameRules.h"

namespace server::rules {

bool actsOnAnotherPlayer(std::string_view call) { return call == "RPC_TakeItBoy"; }

std::string withoutPassword(const std::string& map, std::string& password) {
    password.clear();
    const auto at = map.find(kPrivateMarker);
    if (at == std::string::npos) return map;
    const std::size_t start = at + kPrivateMarker.size() + 1;  // after "private:"
    if (start < map.size()) password = map.substr(start);
    return map.substr(0, at);
}

}  // namespace server::rules
