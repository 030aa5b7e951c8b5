// The map path's scene registry: the fallback builder that makes a catalogue
// map's scene from its data file, and where those files live. The front
// end's screens ("launch", "auth", "menu") register apart
// (frontend/screens/ScreenRegistry.h); the program wires both.
#pragma once

#include <filesystem>
#include <string>

namespace engine {
class Engine;
}

namespace scenes {

// Where map files live: $AIRSTRAFE_MAPS_DIR when set, else the installed
// share/airstrafe/maps beside this program's bin/, else the repository's
// maps/data folder of this build.
std::string defaultMapsDir();
// PROGRAM's ../share/airstrafe/maps when that folder exists, else "".
std::string installedMapsDir(const std::filesystem::path& program);

// Every catalogue map's scene, built from MAPSDIR's files at load time
// (empty: defaultMapsDir()).
void registerMapScenes(engine::Engine& e, const std::string& mapsDir = {});

// Builds a map's scene into the engine now (the fallback does this at load
// time); false with an error line naming the file and field when the file
// is missing or malformed.
bool buildMapSceneFromFile(engine::Engine& e, const std::string& mapsDir, const std::string& sceneName);

}  // namespace scenes
