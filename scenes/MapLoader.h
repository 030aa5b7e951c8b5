// Reading map files. Every field is checked here, once: a malformed file
// gives one error naming the file and the field, e.g.
//   "maps/data/bhop_blocks.json: colliders[3].size: expected 3 numbers"
// and never a crash or a half-built map.
#pragma once

#include "scenes/MapData.h"

#include <cstddef>
#include <optional>
#include <string>

namespace scenes {

inline constexpr int kMapFormatVersion = 1;

// What a map file may hold (maps/FORMAT.md states them): the shipped maps
// have about 100 objects in 13 kB, so these leave room for far larger
// courses while keeping a hostile file from stalling the build of a scene.
inline constexpr std::size_t kMaxMapFileBytes = 4u * 1024u * 1024u;
inline constexpr std::size_t kMaxMapListItems = 10'000;  // per list: colliders, checkpoints, ...
inline constexpr float kMaxMapCoordinate = 100000.0f;

struct MapLoadResult {
    std::optional<MapData> map;
    std::string error;  // set when map is empty
    bool ok() const { return map.has_value(); }
};

// `source` names the file in messages.
MapLoadResult parseMap(const std::string& text, const std::string& source);
MapLoadResult loadMapFile(const std::string& path);

// The file text for a map (two-space indented JSON, numbers rounded to
// millimetres), so that generated files are stable.
std::string writeMap(const MapData& map);

}  // namespace scenes
