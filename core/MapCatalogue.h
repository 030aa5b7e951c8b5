// The 54 playable maps and everything keyed by map: leaderboards (their
// identifiers are settings, core/Settings.h), speed names, lobby pictures,
// build positions, map numbers and remote-configuration columns. Lookups
// compare whole scene names exactly (case-sensitive). Read-only data.
//
// Build list: 0 "launch", 1 "auth", 2 "menu", 3..52 the 50 leaderboard maps.
// The four maps without leaderboards are not in the build list; they load by
// scene name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

inline constexpr int kFirstMapPosition = 3;
inline constexpr int kLastMapPosition = 52;
inline constexpr int kLeaderboardMapCount = 50;
// The downloadable maps follow the numbered sequence; their configuration
// columns follow the 100 of the sequence: 100-103 classic, 104-107 speedrun.
inline constexpr int kFirstDownloadablePosition = 53;
inline constexpr int kLastDownloadablePosition = 56;
inline constexpr int kDownloadableMapCount = 4;
inline constexpr int kDownloadableColumnBase = 100;
inline constexpr char kLaunchScene[] = "launch";
inline constexpr char kAuthScene[] = "auth";
inline constexpr char kMenuScene[] = "menu";

struct MapInfo {
    std::string_view scene;
    std::string_view speedName;  // "speed_..."; also the race map key of a speed race
    bool hasLeaderboards;        // classic board, speed board and lobby picture
    int buildPosition;           // 3..52; 53..56 for the downloadable maps
};

// All 54 maps, leaderboard maps first in build order.
const std::vector<MapInfo>& allMaps();
const MapInfo* findMap(std::string_view scene);  // nullptr when not a map

// Board lookups. Both sides give the same identifiers for catalogue maps
// (empty for the four without leaderboards); they differ only for a name
// outside the catalogue: the run side reports to the speed board of
// tundra_bhop, the menu side gets the empty string.
std::string set_MapID(std::string_view scene);       // classic board, run side
std::string set_MapIDSpeed(std::string_view scene);  // speed board, run side
std::string get_MapID(std::string_view scene);       // classic board, menu side
std::string get_MapIDSpeed(std::string_view scene);  // speed board, menu side
std::string replace_MapID(std::string_view scene);   // speed name, empty outside

// Index into the lobby's MPMap_sprites (the 50 leaderboard maps in
// ascending byte-wise order of scene name); -1 for maps without a picture.
int MPMap_spriteIndex(std::string_view scene);

int buildPositionOf(std::string_view scene);     // -1 when not in the build list
std::string sceneAtPosition(int buildPosition);  // empty outside 0..56

// Defined on the map positions 3..52 and 53..56 only; -1 elsewhere.
int mapNumber(int buildPosition);        // position - 3
int classicColumn(int buildPosition);    // map number; 100 + (position - 53) for 53..56
int speedrunColumn(int buildPosition);   // map number + 50; 104 + (position - 53) for 53..56
int nextMapPosition(int buildPosition);  // position + 1, and 52 -> 3, 56 -> 53
bool isDownloadablePosition(int buildPosition);  // 53..56

// For engine::SceneManager::setBuildList.
std::vector<std::string> sceneBuildList();

}  // namespace core
