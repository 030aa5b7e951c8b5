#include "multiplayer/LobbyRules.h"

#include "multiplayer/RoomComparer.h"
#include "multiplayer/RoomModel.h"

#include <algorithm>
#include <numeric>

namespace multiplayer {

std::vector<int> mapCounts(const std::vector<rooms::RoomInfo>& rooms, const std::vector<std::string>& mapNames,
                           const std::string& suffix) {
    std::vector<int> counts(mapNames.size(), 0);
    // Maps without a matching room keep 0. If two rooms had the same name, the later one would set
    // the count.
    for (const auto& room : rooms)
        for (std::size_t i = 0; i < mapNames.size(); ++i)
            if (room.name == mapNames[i] + suffix) counts[i] = room.playerCount;
    return counts;
}

std::vector<int> sortedMaps(const std::vector<int>& counts) {
    std::vector<int> order(counts.size());
    std::iota(order.begin(), order.end(), 0);
    // Counts {3, 5, 5} give the order 1, 2, 0. Index 22 comes after index 21 whatever their
    // counts, because groups are compared first.
    std::stable_sort(order.begin(), order.end(), RoomComparer(counts));
    return order;
}

std::vector<RaceEntry> raceList(const std::vector<rooms::RoomInfo>& rooms, const std::string& titleConstraints) {
    std::vector<RaceEntry> out;
    for (const auto& room : rooms) {
        if (!isRaceRoom(room.name)) continue;
        RaceEntry e;
        e.roomName = room.name;
        e.title = raceTitle(room.name);
        e.maskedTitle = maskTitle(e.title, titleConstraints);
        auto map = room.customProperties.find(kMapProperty);
        const RaceMapText text = readRaceMap(map == room.customProperties.end() ? std::string() : map->second);
        e.scene = text.scene;
        e.modeText = text.modeText;
        e.locked = room.hasPassword || text.locked;
        e.players = room.playerCount;
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace multiplayer
