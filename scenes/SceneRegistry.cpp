#include "scenes/SceneRegistry.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "scenes/MapLoader.h"
#include "scenes/MapNames.h"
#include "scenes/MapSceneBuilder.h"

#include <cstdlib>
#include <filesystem>

#ifndef AIRSTRAFE_MAPS_DIR_DEFAULT
#define AIRSTRAFE_MAPS_DIR_DEFAULT "maps/data"
#endif

namespace scenes {

std::string installedMapsDir(const std::filesystem::path& program) {
    std::error_code ec;
    const auto dir = program.parent_path().parent_path() / "share" / "airstrafe" / "maps";
    return std::filesystem::is_directory(dir, ec) ? dir.string() : std::string();
}

std::string defaultMapsDir() {
    if (const char* dir = std::getenv("AIRSTRAFE_MAPS_DIR"); dir && *dir) return dir;
    // Installed (PREFIX/bin/airstrafe beside PREFIX/share/airstrafe) the maps
    // go wherever the program goes; a build folder has no share/ and reads
    // the repository's.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        if (std::string installed = installedMapsDir(self); !installed.empty()) return installed;
    return AIRSTRAFE_MAPS_DIR_DEFAULT;
}

bool buildMapSceneFromFile(engine::Engine& e, const std::string& mapsDir, const std::string& sceneName) {
    // Checked before the name becomes part of a path, so an unknown name returns false without a
    // log line.
    if (!isMapName(sceneName)) return false;
    MapLoadResult loaded = loadMapFile(mapsDir + "/" + sceneName + ".json");
    if (!loaded.ok()) {
        engine::log::error("scenes: " + loaded.error);
        return false;
    }
    buildMapScene(e, *loaded.map);
    return true;
}

void registerMapScenes(engine::Engine& e, const std::string& mapsDir) {
    std::string dir = mapsDir.empty() ? defaultMapsDir() : mapsDir;
    e.scenes().setFallbackBuilder(
        [dir](engine::Engine& en, const std::string& name) { return buildMapSceneFromFile(en, dir, name); },
        [dir](const std::string& name) { return isMapName(name) && loadMapFile(dir + "/" + name + ".json").ok(); });
}

}  // namespace scenes
