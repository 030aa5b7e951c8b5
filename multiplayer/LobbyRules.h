// The lobby's rules over the service's room list: per-map player counts,
// their sorted order, and the race list with masked titles and locks.
#pragma once

#include "platform/rooms/RoomTypes.h"

#include <string>
#include <vector>

namespace multiplayer {

// count[i]: players in the room named mapNames[i] + suffix ("" classic, "_speed" speed).
std::vector<int> mapCounts(const std::vector<rooms::RoomInfo>& rooms, const std::vector<std::string>& mapNames,
                           const std::string& suffix);
// Map indices 0..n-1 sorted with RoomComparer.
std::vector<int> sortedMaps(const std::vector<int>& counts);

struct RaceEntry {
    std::string roomName;
    std::string title;        // the name without its leading "test_"
    std::string maskedTitle;  // what the player sees
    std::string scene;
    std::string modeText;
    bool locked = false;      // the service asks a password
    int players = 0;
};
// Race rooms (names containing "test") in list order.
std::vector<RaceEntry> raceList(const std::vector<rooms::RoomInfo>& rooms, const std::string& titleConstraints);

}  // namespace multiplayer
