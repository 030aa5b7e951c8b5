/*
 * Keeps one table of maps and derives from it the leaderboard identifiers, speed names, picture
 * indexes, build positions and configuration columns. Lookups by scene name go through findMap;
 * the board functions then pass the row to boardOf, which reads the identifier from the settings.
 * Lookups by position are mostly arithmetic on the header's constants and never read the table, so
 * the table's positions and those constants must change together. The table itself is constant;
 * only the board results depend on outside state.
 */
#include "core/MapCatalogue.h"

#include "core/Settings.h"

#include <algorithm>

namespace core {

namespace {

// The one table. Leaderboard maps run roughly from easy to hard, in five
// groups of ten; the build position fixes the map number and with it the
// remote-configuration columns, so a map never moves once released.
// clang-format off
const std::vector<MapInfo> kMaps = {
    // scene                speed name            boards  position
    {"bhop_training",       "speed_training",       true,  3},
    {"bhop_first",          "speed_first",          true,  4},
    {"bkz_noob",            "speed_noob",           true,  5},
    {"bhop_easyaztec",      "speed_easyaztec",      true,  6},
    {"bhop_blocks",         "speed_blocks",         true,  7},
    {"fu_plainhop",         "speed_plainhop",       true,  8},
    {"bhop_colorhop",       "speed_colorhop",       true,  9},
    {"bhop_sand",           "speed_sand",           true, 10},
    {"bhop_desert",         "speed_desert",         true, 11},
    {"bhop_poolday",        "speed_poolday",        true, 12},

    {"bhop_cave",           "speed_cave",           true, 13},
    {"bhop_india",          "speed_india",          true, 14},
    {"bhop_iceberg",        "speed_iceberg",        true, 15},
    {"cg_coldbhop",         "speed_coldbhop",       true, 16},
    {"jro_snowcrate",       "speed_snowcrate",      true, 17},
    {"tundra_bhop",         "speed_tundra",         true, 18},
    {"bhop_gamebox",        "speed_gamebox",        true, 19},
    {"bhop_csr",            "speed_csr",            true, 20},
    {"bkz_bhopaztec",       "speed_bhopaztec",      true, 21},
    {"bhkz_bronzebhop",     "speed_bronzebhop",     true, 22},

    {"bkz_goldbhop",        "speed_goldbhop",       true, 23},
    {"bhop_platinum",       "speed_platinum",       true, 24},
    {"bhop_walls",          "speed_walls",          true, 25},
    {"bhop_turm",           "speed_turm",           true, 26},
    {"bhop_fabrit",         "speed_fabrit",         true, 27},
    {"bhop_brk",            "speed_brk",            true, 28},
    {"kzbr_cartoonbhop",    "speed_cartoonbhop",    true, 29},
    {"tharvik_bhoptoon",    "speed_bhoptoon",       true, 30},
    {"tharvik_bhopriver",   "speed_bhopriver",      true, 31},
    {"bhop_terrainhop",     "speed_terrainhop",     true, 32},

    {"bhop_flyblocks",      "speed_flyblocks",      true, 33},
    {"bhop_continuous",     "speed_continuous",     true, 34},
    {"bhop_avantura",       "speed_avantura",       true, 35},
    {"bhop_pedreiro",       "speed_pedreiro",       true, 36},
    {"bhop_varnok",         "speed_varnok",         true, 37},
    {"bhop_marevtil",       "speed_marvetil",       true, 38},  // spelled differently: intended
    {"cnd_flasherhop",      "speed_flasherhop",     true, 39},
    {"mtd_mazebhop",        "speed_mazebhop",       true, 40},
    {"py_bunnz",            "speed_bunnz",          true, 41},
    {"infrahealth_bhop",    "speed_infrahealth",    true, 42},

    {"bkz_nightlife",       "speed_nightlife",      true, 43},
    {"bkz_volcanobhop",     "speed_volcanobhop",    true, 44},
    {"bhop_darkstars",      "speed_darkstars",      true, 45},
    {"bhop_bloody",         "speed_bloody",         true, 46},
    {"bhop_aeonflux",       "speed_aeonflux",       true, 47},
    {"kzarg_longbhop",      "speed_longbhop",       true, 48},
    {"shtkz_bhoprun",       "speed_bhoprun",        true, 49},
    {"kzm_fatalisbhop",     "speed_fatalisbhop",    true, 50},
    {"kzeed_prohop",        "speed_prohop",         true, 51},
    {"bhop_max",            "speed_max",            true, 52},

    // Downloadable maps: no leaderboards, no picture; their content comes
    // as a map bundle, their scenes sit after the numbered sequence.
    {"bhop_adventure",      "speed_adventure",      false, 53},
    {"bhop_eazy",           "speed_eazy",           false, 54},
    {"bhop_trainingfun",    "speed_trainingfun",    false, 55},
    {"kzarg_grassland",     "speed_grassland",      false, 56},
};
// clang-format on

constexpr char kRunFallbackScene[] = "tundra_bhop";

enum class Board { Classic, Speed };

// Empty in two cases: the map has no boards, or the settings hold no entry for its scene. Callers
// can't tell these apart.
std::string boardOf(const MapInfo& map, Board board) {
    if (!map.hasLeaderboards) return {};
    const auto& boards = settings().leaderboards;
    auto it = boards.find(std::string(map.scene));
    if (it == boards.end()) return {};
    return board == Board::Classic ? it->second.classic : it->second.speed;
}

// The run reports a map outside the catalogue to tundra_bhop's speed board
// in both modes (a quirk players' scores depend on, so it is kept).
std::string runBoard(std::string_view scene, Board board) {
    if (const MapInfo* map = findMap(scene)) return boardOf(*map, board);
    // The requested board is ignored here. The dereference relies on the table keeping a row whose
    // scene equals kRunFallbackScene.
    return boardOf(*findMap(kRunFallbackScene), Board::Speed);
}

std::string menuBoard(std::string_view scene, Board board) {
    const MapInfo* map = findMap(scene);
    return map ? boardOf(*map, board) : std::string();
}

}  // namespace

// The table is filled during static initialisation, so static initialisers in other source files
// must not count on it being ready.
const std::vector<MapInfo>& allMaps() {
    return kMaps;
}

// Linear search by exact name. The returned pointer leads into the constant table, so it stays
// valid while the program runs.
const MapInfo* findMap(std::string_view scene) {
    for (const MapInfo& map : kMaps)
        if (map.scene == scene) return &map;
    return nullptr;
}

// An unknown scene gets the fallback's speed board even from this classic lookup; get_MapID
// returns empty text for the same name.
std::string set_MapID(std::string_view scene) {
    return runBoard(scene, Board::Classic);
}
std::string set_MapIDSpeed(std::string_view scene) {
    return runBoard(scene, Board::Speed);
}
std::string get_MapID(std::string_view scene) {
    return menuBoard(scene, Board::Classic);
}
std::string get_MapIDSpeed(std::string_view scene) {
    return menuBoard(scene, Board::Speed);
}

// The speed name has to be looked up, not built from the scene name: "bhop_marevtil" gives
// "speed_marvetil" and "fu_plainhop" gives "speed_plainhop".
std::string replace_MapID(std::string_view scene) {
    const MapInfo* map = findMap(scene);
    return map ? std::string(map->speedName) : std::string();
}

int MPMap_spriteIndex(std::string_view scene) {
    const MapInfo* map = findMap(scene);
    if (!map || !map->hasLeaderboards) return -1;
    // The index is the number of leaderboard maps that sort before this one. "bhop_aeonflux" gets
    // 1: "bhkz_bronzebhop" counts, while "bhop_adventure" also sorts earlier but has no boards.
    // Adding or renaming a leaderboard map can therefore shift the index of others, and the
    // pictures must follow.
    int index = 0;
    for (const MapInfo& other : kMaps)
        if (other.hasLeaderboards && other.scene < map->scene) ++index;  // string_view compares bytes
    return index;
}

// The three fixed scenes are not in the map table, so they are answered before the search.
// Downloadable maps return their table positions, 53 to 56.
int buildPositionOf(std::string_view scene) {
    if (scene == kLaunchScene) return 0;
    if (scene == kAuthScene) return 1;
    if (scene == kMenuScene) return 2;
    const MapInfo* map = findMap(scene);
    return map ? map->buildPosition : -1;
}

std::string sceneAtPosition(int buildPosition) {
    // The full list is built anew on each call, so a caller that needs many positions does better
    // to fetch sceneBuildList once.
    std::vector<std::string> list = sceneBuildList();
    if (buildPosition < 0 || buildPosition >= static_cast<int>(list.size())) return {};
    return list[static_cast<std::size_t>(buildPosition)];
}

bool isDownloadablePosition(int buildPosition) {
    return buildPosition >= kFirstDownloadablePosition && buildPosition <= kLastDownloadablePosition;
}

// Positions 3 to 52 give 0 to 49, and 53 to 56 go on with 50 to 53. Fixed scenes give -1 and not a
// negative difference such as 0 - 3.
int mapNumber(int buildPosition) {
    if ((buildPosition < kFirstMapPosition || buildPosition > kLastMapPosition) &&
        !isDownloadablePosition(buildPosition))
        return -1;
    return buildPosition - kFirstMapPosition;
}

int classicColumn(int buildPosition) {
    // Tested first because plain map numbers would collide: position 54 has number 51, which is
    // also the speedrun column of position 4. Here it becomes 100 + 1 = 101.
    if (isDownloadablePosition(buildPosition))
        return kDownloadableColumnBase + (buildPosition - kFirstDownloadablePosition);
    return mapNumber(buildPosition);
}

int speedrunColumn(int buildPosition) {
    // Downloadable speedrun columns come after the four classic ones: position 54 gives 100 + 4 +
    // 1 = 105.
    if (isDownloadablePosition(buildPosition))
        return kDownloadableColumnBase + kDownloadableMapCount + (buildPosition - kFirstDownloadablePosition);
    int n = mapNumber(buildPosition);
    // The -1 must be passed on as it is; adding 50 would turn it into 49, the classic column of
    // position 52. A valid position 10 gives 7 + 50 = 57.
    return n < 0 ? -1 : n + kLeaderboardMapCount;
}

int nextMapPosition(int buildPosition) {
    if (mapNumber(buildPosition) < 0) return -1;
    if (buildPosition == kLastMapPosition) return kFirstMapPosition;
    if (buildPosition == kLastDownloadablePosition) return kFirstDownloadablePosition;
    return buildPosition + 1;
}

std::vector<std::string> sceneBuildList() {
    // Sized for positions 0 to 56, so 57 entries; a table position above kLastDownloadablePosition
    // would write past the end.
    std::vector<std::string> list(kLastDownloadablePosition + 1);
    list[0] = kLaunchScene;
    list[1] = kAuthScene;
    list[2] = kMenuScene;
    // The stored position picks the slot, not the row order, and the test keeps a row with a low
    // position from overwriting the three fixed scenes.
    for (const MapInfo& map : kMaps)
        if (map.buildPosition >= kFirstMapPosition)
            list[static_cast<std::size_t>(map.buildPosition)] = map.scene;
    return list;
}

}  // namespace core
