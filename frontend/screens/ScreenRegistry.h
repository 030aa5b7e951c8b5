// Registers the front end's screens with an engine: "launch", "auth" and
// "menu". The program calls this beside scenes::registerMapScenes, so the
// map path below never links the screens above it.
#pragma once

namespace engine {
class Engine;
}

namespace scenes {

void registerScreens(engine::Engine& e);

}  // namespace scenes
