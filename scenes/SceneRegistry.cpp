#include "scenes/SceneRegistry.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/ChatPanel.h"
#include "platform/ui/WidgetFactory.h"
#include "scenes/MapLoader.h"
#include "scenes/MapNames.h"
#include "scenes/MapSceneBuilder.h"

#include <cstdlib>

#ifndef AIRSTRAFE_MAPS_DIR_DEFAULT
#define AIRSTRAFE_MAPS_DIR_DEFAULT "maps/data"
#endif

namespace scenes {

std::string defaultMapsDir() {
    if (const char* dir = std::getenv("AIRSTRAFE_MAPS_DIR"); dir && *dir) return dir;
    return AIRSTRAFE_MAPS_DIR_DEFAULT;
}

bool buildMapSceneFromFile(engine::Engine& e, const std::string& mapsDir, const std::string& sceneName) {
    if (!isMapName(sceneName)) return false;
    MapLoadResult loaded = loadMapFile(mapsDir + "/" + sceneName + ".json");
    if (!loaded.ok()) {
        engine::log::error("scenes: " + loaded.error);
        return false;
    }
    buildMapScene(e, *loaded.map);
    return true;
}

namespace {

// Until the front end builds these scenes: a canvas with the scene's name.
void placeholder(engine::Engine& e, const std::string& name) {
    engine::GameObject& canvas = ui::makeCanvas(e, name + "Canvas");
    ui::makeText(e, "title", canvas, ui::Placement::at({0.5f, 0.5f}, {0, 0}, {1200, 160}), name, 96.0f);
}

}  // namespace

void registerScenes(engine::Engine& e, const std::string& mapsDir) {
    std::string dir = mapsDir.empty() ? defaultMapsDir() : mapsDir;
    auto& sm = e.scenes();
    sm.registerBuilder("launch", [](engine::Engine& en) { placeholder(en, "launch"); });
    sm.registerBuilder("auth", [](engine::Engine& en) { placeholder(en, "auth"); });
    sm.registerBuilder("menu", [](engine::Engine& en) {
        placeholder(en, "menu");
        // The chat window lives in the menu and is carried into map scenes.
        if (!en.findIncludingInactive("CanvasChat")) {
            engine::GameObject& chat = ui::makeCanvas(en, "CanvasChat", 10);
            chat.addComponent<services::ChatPanel>();
            engine::GameObject& window =
                ui::makePanel(en, "chatWindow", chat, ui::Placement::at({1, 0}, {-30, 170}, {640, 700}));
            window.setActive(false);
            en.dontDestroyOnLoad(chat);
        }
    });
    sm.setFallbackBuilder(
        [dir](engine::Engine& en, const std::string& name) { return buildMapSceneFromFile(en, dir, name); },
        [dir](const std::string& name) { return isMapName(name) && loadMapFile(dir + "/" + name + ".json").ok(); });
}

}  // namespace scenes
