// The scene names of the playable maps, straight from the map catalogue
// (core/MapCatalogue.h): leaderboard maps first, in build order. The
// fallback builder only loads files for these names, so a scene name never
// turns into an arbitrary path.
#pragma once

#include "core/MapCatalogue.h"

#include <string_view>
#include <vector>

namespace scenes {

inline const std::vector<std::string_view>& mapNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> out;
        for (const core::MapInfo& m : core::allMaps()) out.push_back(m.scene);
        return out;
    }();
    return names;
}

// The older spelling, kept for the course generator and its tests. A view,
// not a copy made at start-up: the catalogue may not exist yet then.
struct MapNameList {
    auto begin() const { return mapNames().begin(); }
    auto end() const { return mapNames().end(); }
    std::size_t size() const { return mapNames().size(); }
};
inline constexpr MapNameList kMapNames{};

inline bool isMapName(std::string_view name) { return core::findMap(name) != nullptr; }

}  // namespace scenes
