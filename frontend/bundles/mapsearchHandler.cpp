/*
 * Filters the entries in place by switching their objects on or off; references that yield no
 * object are skipped.
 */
#include "frontend/bundles/mapsearchHandler.h"

#include "platform/engine/GameObject.h"

namespace frontend {

void mapsearchHandler::updateSearch(const std::string& mapName) {
    for (auto& entry : maps_panel)
        if (engine::GameObject* o = entry.get())
            o->setActive(mapName.empty() || o->name().find(mapName) != std::string::npos);
}

}  // namespace frontend
