// airstrafe maps: the map catalogue as JSON, one object per map.
#include "app/CommandRegistry.h"
#include "core/MapCatalogue.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace {

using json = nlohmann::ordered_json;

// The catalogue's lookups use negative numbers for "none", which JSON shows as null. Zero is a
// real position and stays: orNull(-1) is null, orNull(0) is 0.
json orNull(int value) {
    return value < 0 ? json(nullptr) : json(value);
}

json catalogueJson() {
    json out = json::array();
    for (const core::MapInfo& m : core::allMaps()) {
        // Negative when no map follows; the test at next_map keeps such a value away from
        // sceneAtPosition.
        int next = core::nextMapPosition(m.buildPosition);
        // The braced pairs become one JSON object, and ordered_json prints its keys in the order
        // written here, so moving a line changes the output.
        out.push_back({
            {"scene", m.scene},
            {"speed_name", m.speedName},
            {"classic_board", core::get_MapID(m.scene)},
            {"speed_board", core::get_MapIDSpeed(m.scene)},
            {"build_position", orNull(m.buildPosition)},
            {"map_number", orNull(core::mapNumber(m.buildPosition))},
            {"picture_index", orNull(core::MPMap_spriteIndex(m.scene))},
            {"classic_column", orNull(core::classicColumn(m.buildPosition))},
            {"speedrun_column", orNull(core::speedrunColumn(m.buildPosition))},
            {"next_map", next < 0 ? json(nullptr) : json(core::sceneAtPosition(next))},
        });
    }
    return out;
}

const app::CommandRegistrar registrar("maps", [](CLI::App& parent, int& exitCode) {
    CLI::App* cmd = parent.add_subcommand("maps", "Print the map catalogue as a JSON array");
    cmd->callback([&exitCode] {
        // Indented by two spaces, unlike the one-line JSON of the other commands.
        std::cout << catalogueJson().dump(2) << '\n';
        exitCode = 0;
    });
});

}  // namespace
